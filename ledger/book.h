#pragma once
// The book: one data folder, the unit that every reader and writer of the data files works on.
//
// A `Book` is a small value naming the folder; copies are cheap and name the same book. Every
// function of the store, the journal and the logic above them takes the book it works on, so
// nothing depends on the process's current folder and several books can be open at once (the
// tests open two side by side; the window can open another one). Books of the same folder share
// their state (the remembered listing of the folder, read-only mode, the running operation),
// however many values name it, so an operation opened through one value covers writes made
// through another.
#include <QString>
#include <memory>

namespace ledger {

namespace detail {
struct BookState;
}

class Book {
 public:
  // No book: every read finds nothing and every write is refused.
  Book() = default;

  // The book in `folder` (made absolute and clean). The folder need not exist yet.
  static Book at(const QString& folder);

  bool isNull() const { return !d_; }
  // The folder's absolute path.
  QString folder() const;
  // The folder's own name (its last part), for the title bar and the backups.
  QString name() const;
  // The path of a file of the book: the folder, "/", the name.
  QString filePath(const QString& fileName) const;

  // The shared state behind the value (for the store and the journal only).
  detail::BookState& state() const;

  friend bool operator==(const Book& a, const Book& b) { return a.d_ == b.d_; }

 private:
  std::shared_ptr<detail::BookState> d_;
};

// Whether every write of a data file must belong to an operation (ledger/journal.h). On in the
// test builds (the test programs and every process they start, through the environment variable
// QUILMO_REQUIRE_OPERATION=1), so that an action that forgot to open its operation fails there;
// off in the program, where such a write still goes through, outside the journal.
bool operationsRequired();
void setOperationsRequired(bool on);

}  // namespace ledger
