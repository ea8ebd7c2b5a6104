#!/usr/bin/python3
"""The phone page in a real browser (Debian's chromium, headless, at a phone's size) against
`quilmo-cli serve`: the pairing address is taken from the fragment and leaves the address bar; a
spending and a transfer recorded on the page are in the book byte for byte as `quilmo-cli add`
writes them; entries made while the network is off wait on the page, and each is written once
when it is back; a long product and amount never make the page wider than the phone.

Usage: page_test.py QUILMO-CLI"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

cli = os.path.realpath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def write_book(folder):
    os.makedirs(folder)
    with open(os.path.join(folder, '口座名.dat'), 'wb') as f:
        f.write('普通預金\r\n'.encode('cp932'))
    menu = ['収入,給料', '食費,米,パン'] + [c + ',' for c in
            '日用品 住居費 光熱費 通信費 交通費 医療費 教育費 娯楽費 衣服費 交際費 保険料 雑費'.split()] + ['移動→先,', '移動←元,']
    with open(os.path.join(folder, 'menuna.dat'), 'wb') as f:
        f.write(''.join(l + '\r\n' for l in menu).encode('cp932'))


def files(folder):
    out = {}
    for n in sorted(os.listdir(folder)):
        if not n.startswith('.'):
            with open(os.path.join(folder, n), 'rb') as f:
                out[n] = f.read()
    return out


def wait_for(predicate, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return False


work = tempfile.mkdtemp()
env = dict(os.environ, HOME=os.path.join(work, 'home'), LANG='C.UTF-8')
book = os.path.join(work, 'book')
expected = os.path.join(work, 'expected')
write_book(book)
write_book(expected)
today = time.strftime('%Y-%m-%d')

server = subprocess.Popen([cli, '-d', book, 'serve', '--port', '0', '--pair', 'テスト'],
                          stdout=subprocess.PIPE, env=env, text=True)
driver = None
try:
    heading = server.stdout.readline()
    server.stdout.readline()
    address = server.stdout.readline().strip()
    check(heading.startswith('待ち受け中: http://127.0.0.1:'), 'serve says where it listens: ' + heading)
    check('#p=' in address, 'the pairing address holds the secret in its fragment: ' + address)

    options = Options()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu'):
        options.add_argument(a)
    # A phone's screen: a window cannot be made narrower than 500 px, the emulated device can.
    options.add_experimental_option('mobileEmulation', {'deviceMetrics': {'width': 360, 'height': 780, 'pixelRatio': 1}})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.get(address)
    check(wait_for(lambda: driver.find_element(By.ID, 'status').text == 'つながっています'), 'the page reaches the book')
    check('#' not in driver.current_url, 'the secret left the address bar: ' + driver.current_url)

    def record(category, product, amount, partner=None):
        Select(driver.find_element(By.ID, 'category')).select_by_visible_text(category)
        if partner:
            Select(driver.find_element(By.ID, 'partner')).select_by_visible_text(partner)
        driver.find_element(By.ID, 'product').send_keys(product)
        driver.find_element(By.ID, 'amount').send_keys(amount)
        driver.find_element(By.ID, 'record').click()

    record('食費', 'パン', '100*2')
    check(wait_for(lambda: '記録しました: パン' in driver.find_element(By.ID, 'status').text), 'the spending is recorded')
    record('移動→先', '預け入れ', '5000', partner='普通預金')
    check(wait_for(lambda: '記録しました: 預け入れ' in driver.find_element(By.ID, 'status').text), 'the transfer is recorded')
    for args in (['--category', '食費', '--product', 'パン', '--amount', '100*2'],
                 ['--category', '移動→先', '--product', '預け入れ', '--amount', '5000', '--to', '普通預金']):
        subprocess.run([cli, '-d', expected, 'add', '--account', '現金', '--date', today] + args,
                       check=True, env=env, stdout=subprocess.DEVNULL)
    check(files(book) == files(expected), 'the book holds what quilmo-cli add writes, byte for byte')

    # Offline: two entries wait on the page, then are sent once the network is back.
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.emulateNetworkConditions',
                           {'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    before = files(book)
    record('食費', '米', '2000')
    record('食費', 'パン', '150')
    record('雑費', 'AMAZONMARKETPLACEJPORDER1234567890ABCDEF', '1200*2+350')
    check(wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, '#waitingList li')) == 3),
          'three entries wait while offline')
    check(files(book) == before, 'nothing is written while offline')
    # The long product wraps in the list of what waits; nothing reaches past the phone's width.
    widths = driver.execute_script('return [innerWidth, document.documentElement.scrollWidth, '
                                   'Math.max(...Array.from(document.querySelectorAll("li, li span"), '
                                   'e => e.getBoundingClientRect().right))]')
    check(widths[0] == 360 and widths[1] <= 360 and widths[2] <= 360,
          'the page stays within 360 px (viewport, page width, rightmost line): %s' % widths)
    driver.execute_cdp_cmd('Network.emulateNetworkConditions',
                           {'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    driver.execute_script("window.dispatchEvent(new Event('online'))")
    check(wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, '#waitingList li'), 20), 'the waiting entries are sent')
    for args in (['--category', '食費', '--product', '米', '--amount', '2000'],
                 ['--category', '食費', '--product', 'パン', '--amount', '150'],
                 ['--category', '雑費', '--product', 'AMAZONMARKETPLACEJPORDER1234567890ABCDEF', '--amount', '1200*2+350']):
        subprocess.run([cli, '-d', expected, 'add', '--account', '現金', '--date', today] + args,
                       check=True, env=env, stdout=subprocess.DEVNULL)
    # Sent again after a reload: the ids stop a second writing.
    driver.refresh()
    time.sleep(1)
    check(files(book) == files(expected), 'each waiting entry is written once')
    driver.save_screenshot(os.path.join(work, 'page.png'))
finally:
    if driver:
        driver.quit()
    server.kill()
    server.wait()

if failures:
    print(len(failures), 'failure(s); the folder:', work)
    sys.exit(1)
shutil.rmtree(work)
print('the page records spendings, transfers and entries made offline, each once')
