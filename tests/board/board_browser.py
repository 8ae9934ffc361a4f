#!/usr/bin/python3
"""The quality board in headless Chromium (Selenium): floor, live update, escaping, station
view, product search, CSV, a silent station and the record seals' marks, each checked against the database (psql) and
each view saved as a screenshot. One browser session; every wait is for a positive sign.

usage: board_browser.py URL SCREENSHOT_DIR STOP_FILE SILENT_AFTER_SECONDS
(PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE name the database.)"""
import os
import sys
import urllib.request

from board_session import chromium, psql
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

url, shots, stop_file, silent_after = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
MARKUP = '<script>window.__xss=1</script><b id="bold">粗</b>'
FORMULA = '=HYPERLINK("http://x")'


def step(text):
    print('board_browser:', text, flush=True)


driver, wait = chromium()


def tile(station):
    """The station's tile as the page shows it now, read in one go (the floor redraws its tiles
    on every live event, so elements found earlier go stale)."""
    return driver.execute_script(
        "const t = [...document.querySelectorAll('.tile')].find((e) => e.dataset.station === arguments[0]);"
        "return t ? {state: t.dataset.state, cls: t.className, text: t.innerText,"
        " tests: parseInt(t.querySelector('dd').textContent, 10)} : null;", station)


def tests_today(station):
    found = tile(station)
    return -1 if found is None else found['tests']


def shot(name):
    path = os.path.join(shots, name + '.png')
    driver.save_screenshot(path)
    step('screenshot ' + path)


try:
    # 1. The floor shows both stations, online, once each has stored a test and beaten.
    driver.get(url)
    wait.until(lambda d: all(tile(s) is not None and tile(s)['state'] != 'silent'
                             and tests_today(s) >= 1 for s in ('line1', 'line2')))
    wait.until(lambda d: d.find_element(By.ID, 'live').get_attribute('class') == 'on')
    step('floor shows line1 and line2 online')
    driver.execute_script('window.__sameLoad = true;')

    # 2. New tests appear without a reload, and the count agrees with the database.
    seen = tests_today('line1')
    wait.until(lambda d: tests_today('line1') > seen)
    wait.until(lambda d: tests_today('line1') == int(psql(
        "SELECT count(*) FROM record WHERE station = 'line1' AND testdate = to_char(now(), 'YYYYMMDD')")))
    assert driver.execute_script('return window.__sameLoad === true;'), 'the page was reloaded'
    step('a new test of line1 appeared live (%d -> %d)' % (seen, tests_today('line1')))

    # 3. A barcode holding markup shows as text; its script never runs.
    psql("INSERT INTO record (station, mainid, testdate, testtime, productbarcode, productname, "
         "allpass, kind1, pass1) VALUES ('line1', 'markup', to_char(now(), 'YYYYMMDD'), "
         "to_char(now(), 'HH24:MI:SS'), :'v1', '夹具', false, 3, false)", MARKUP)
    wait.until(lambda d: MARKUP in tile('line1')['text'])
    assert not driver.find_elements(By.ID, 'bold'), 'markup was rendered'
    assert driver.execute_script('return window.__xss === undefined;'), 'a script ran'
    assert '耐压' in tile('line1')['text'], 'the failed item is not named'
    step('a barcode holding markup shows as text, with its failed item')
    shot('board-floor')

    # 4. The station view: its last 50 tests, newest first, as the database has them.
    driver.get(url + '#station=line1')
    wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#station-tests tr.test-row'))
    shown = driver.execute_script(
        "return [...document.querySelectorAll('#station-tests tr.test-row')].map((r) => +r.dataset.id);")
    in_db = [int(i) for i in psql(
        "SELECT id FROM record WHERE station = 'line1' ORDER BY id DESC LIMIT 100").split('\n')]
    total = int(psql("SELECT count(*) FROM record WHERE station = 'line1' AND id <= %d" % shown[0]))
    assert shown == sorted(shown, reverse=True), shown[:5]
    assert set(shown) <= set(in_db), (shown[:5], in_db[:5])
    assert shown == [i for i in in_db if shown[-1] <= i <= shown[0]], 'a test is missing'
    assert len(shown) == min(50, total), (len(shown), total)
    assert driver.find_elements(By.CSS_SELECTOR, '#hour-chart rect'), 'no hour chart'
    newest = int(shown[0])
    wait.until(lambda d: d.execute_script(
        "return parseInt(document.querySelector('#station-tests tr.test-row').dataset.id, 10);") > newest)
    step('station view lists line1 tests as the database has them and takes new ones live')
    shot('board-station')

    # 5. The product search across stations, with readings.
    productno = psql("SELECT productno FROM record WHERE station = 'line2' AND productno > '' "
                     "ORDER BY id DESC LIMIT 1")
    box = driver.find_element(By.ID, 'q')
    box.clear()
    box.send_keys(productno, Keys.ENTER)
    expected = int(psql("SELECT count(*) FROM record WHERE productno = :'v1' OR productbarcode = :'v1'",
                        productno))
    wait.until(lambda d: d.find_elements(By.ID, 'product-query')
               and d.find_element(By.ID, 'product-query').text == productno)
    rows = driver.find_elements(By.CSS_SELECTOR, '#product-tests > tr.test-row')
    assert len(rows) == expected, (len(rows), expected)
    assert rows[0].find_elements(By.CSS_SELECTOR, 'table.readings tr'), 'no readings'
    step('product %s: %d tests, as in the database' % (productno, expected))
    box.clear()
    box.send_keys(MARKUP, Keys.ENTER)
    wait.until(lambda d: d.find_elements(By.ID, 'product-query')
               and d.find_element(By.ID, 'product-query').text == MARKUP)
    assert len(driver.find_elements(By.CSS_SELECTOR, '#product-tests > tr.test-row')) == 1
    assert not driver.find_elements(By.ID, 'bold')
    shot('board-product')

    # 6. The CSV of the day: the query window's cells, a formula shown as text.
    psql("INSERT INTO record (station, mainid, testdate, testtime, productbarcode, allpass) "
         "VALUES ('line2', 'formula', to_char(now(), 'YYYYMMDD'), to_char(now(), 'HH24:MI:SS'), "
         ":'v1', true)", FORMULA)
    driver.get(url + '#')
    wait.until(lambda d: d.find_elements(By.ID, 'csv-link'))
    href = driver.find_element(By.ID, 'csv-link').get_attribute('href')
    body = urllib.request.urlopen(href, timeout=30).read()
    assert body.startswith(b'\xef\xbb\xbf'), 'no byte-order mark'
    text = body[3:].decode('utf-8')
    assert text.startswith('mainid,'), text[:40]
    assert '\r\n' in text
    assert '"\'=HYPERLINK(""http://x"")"' in text, 'the formula cell is not neutralised'
    day_rows = int(psql("SELECT count(*) FROM record WHERE testdate = to_char(now(), 'YYYYMMDD')"))
    assert text.count('\r\n') >= day_rows + 1, (text.count('\r\n'), day_rows)
    step('CSV of the day: %d rows, formula neutralised' % day_rows)

    # 7. A station that stops its heartbeat turns grey, without a reload.
    wait.until(lambda d: tile('line2') is not None)
    driver.execute_script('window.__sameLoad = true;')
    open(stop_file, 'w').close()
    WebDriverWait(driver, silent_after + 60, poll_frequency=0.2).until(
        lambda d: tile('line2')['state'] == 'silent')
    assert 'grey' in tile('line2')['cls']
    assert tile('line1')['state'] != 'silent'
    assert driver.execute_script('return window.__sameLoad === true;')
    step('line2 turned grey after its heartbeat stopped')
    shot('board-floor-silent')

    # 8. Each station's record seals check out on the server, the rows psql added without a seal
    # not counting against them; a verdict changed behind a station's back shows on its tile.
    wait.until(lambda d: '校验完整' in tile('line1')['text'] and '校验完整' in tile('line2')['text'])
    psql("UPDATE record SET allpass = NOT allpass WHERE id = (SELECT min(id) FROM record "
         "WHERE station = 'line2' AND seal IS NOT NULL)")
    wait.until(lambda d: '校验失败：1 条' in tile('line2')['text'])
    assert '校验完整' in tile('line1')['text'], tile('line1')['text']
    step('record seals: line1 intact, line2 shows its changed record')
    shot('board-floor-seals')
except Exception:
    # What the board and the database held when a check failed.
    step('floor: ' + urllib.request.urlopen(url + 'api/floor', timeout=30).read().decode('utf-8'))
    step('database: ' + psql("SELECT station || ' ' || count(*) FROM record GROUP BY station") +
         ' / ' + psql("SELECT station || ' ' || last_seen FROM station_status"))
    shot('board-failure')
    raise
finally:
    driver.quit()
