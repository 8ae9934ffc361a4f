#!/usr/bin/python3
"""The board's views racing the live feed and each other, in headless Chromium (Selenium).

The database holds a station's reads from the test side: a restrictive read policy on the record
table makes each of the board's request connections take a shared advisory lock keyed by the
row's station, and this script holds that lock exclusively while it arranges a race; the live
feed's and the seal watch's own connections are exempt. Every wait is for a positive sign.

1. A station link opened directly: a test stored while the first load is held still appears.
2. Station A, then B: A's load answering last does not draw over B.

usage: board_view_races.py URL SCREENSHOT_DIR
(PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE name the database as its superuser.)"""
import os
import subprocess
import sys
import urllib.request

from board_session import chromium, psql
from selenium.webdriver.support.ui import WebDriverWait

url, shots = sys.argv[1], sys.argv[2]


def step(text):
    print('board_view_races:', text, flush=True)


def store_test(station, barcode):
    return int(psql("INSERT INTO record (station, mainid, testdate, testtime, productbarcode, "
                    "productname, allpass, kind1, pass1) VALUES (:'v1', :'v2', "
                    "to_char(now(), 'YYYYMMDD'), to_char(now(), 'HH24:MI:SS'), :'v2', '插头', "
                    "true, 1, true) RETURNING id", station, barcode))


class Hold:
    """A station's rows held from the board's requests while this psql session keeps its lock."""

    def __init__(self, station):
        self.session = subprocess.Popen(['psql', '-X', '-A', '-t', '-q', '-v', 'ON_ERROR_STOP=1',
                                         '-v', 'station=' + station],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.say("SELECT pg_advisory_lock(hashtext(:'station')); SELECT 'held';", 'held')

    def say(self, sql, answer):
        self.session.stdin.write(sql + '\n')
        self.session.stdin.flush()
        while self.session.stdout.readline().strip() != answer:
            pass

    def release(self):
        self.session.stdin.close()
        self.session.wait()


def wait_for_held_read():
    wait.until(lambda d: int(psql("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                  "AND NOT granted")) > 0)


def shown_ids():
    return driver.execute_script(
        "return [...document.querySelectorAll('#station-tests tr.test-row')].map((r) => +r.dataset.id);")


def station_ids(station):
    return [int(i) for i in psql("SELECT id FROM record WHERE station = :'v1' ORDER BY id DESC "
                                 "LIMIT 50", station).split('\n')]


def click_tile(station):
    # In one go: the floor redraws its tiles on every heartbeat.
    driver.execute_script(
        "[...document.querySelectorAll('.tile')].find((t) => t.dataset.station === arguments[0]).click();",
        station)


for station in ('lineA', 'lineB'):
    for n in range(3):
        store_test(station, '%s-%d' % (station, n))
# The feed's two connections and the seal watch's one are open before any page asks: they never
# wait.
WebDriverWait(None, 60, poll_frequency=0.2).until(
    lambda _: psql("SELECT count(*) FROM pg_stat_activity WHERE usename = 'board'") == '3')
psql("""
CREATE TABLE hold_free AS SELECT pid FROM pg_stat_activity WHERE usename = 'board';
CREATE FUNCTION hold_gate(station text) RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM hold_free WHERE pid = pg_backend_pid()) THEN
    PERFORM pg_advisory_xact_lock_shared(hashtext(station));
  END IF;
  RETURN true;
END $$;
CREATE POLICY hold_reads ON record AS RESTRICTIVE FOR SELECT TO board USING (hold_gate(station));
""")

driver, wait = chromium()

try:
    # 1. A test stored while a station link's first load is held.
    hold = Hold('lineA')
    driver.get(url + '#station=lineA')
    wait_for_held_read()
    stream = urllib.request.urlopen(url + 'live', timeout=60)
    stored = store_test('lineA', 'during-first-load')
    while ('"id":%d,' % stored) not in stream.readline().decode('utf-8'):
        pass
    stream.close()
    step('test %d stored and pushed while the first load was held' % stored)
    hold.release()
    wait.until(lambda d: stored in shown_ids())
    wait.until(lambda d: d.find_element('id', 'live').get_attribute('class') == 'on')
    assert shown_ids() == station_ids('lineA'), (shown_ids(), station_ids('lineA'))
    step('the station view shows it once, with every other test of lineA')

    # 2. Station A, then B; A answers last.
    driver.execute_script("location.hash = '';")
    wait.until(lambda d: d.find_elements('css selector', '.tile[data-station="lineB"]'))
    # Marks each answer once the page's own handling of it has run (a task after its promise).
    driver.execute_script("""
        window.__answered = [];
        const realFetch = window.fetch;
        window.fetch = async (...args) => {
          const response = await realFetch(...args);
          const realJson = response.json.bind(response);
          const mark = () => setTimeout(() => window.__answered.push(String(args[0])), 0);
          response.json = () => realJson().finally(mark);
          return response;
        };""")
    hold = Hold('lineA')
    click_tile('lineA')
    wait_for_held_read()
    click_tile('lineB')
    wait.until(lambda d: d.execute_script(
        "const n = document.getElementById('station-name'); return n && n.textContent === 'lineB';"))
    hold.release()
    wait.until(lambda d: d.execute_script(
        "return window.__answered.some((u) => u.includes('name=lineA'));"))
    assert driver.find_element('id', 'station-name').text == 'lineB', 'station A drew over B'
    assert shown_ids() == station_ids('lineB'), (shown_ids(), station_ids('lineB'))
    newer = store_test('lineB', 'after-the-race')
    wait.until(lambda d: shown_ids() and shown_ids()[0] == newer)
    step('A answered last and was dropped; B stands and takes its new tests live')
    driver.save_screenshot(os.path.join(shots, 'board-station-after-race.png'))
except Exception:
    driver.save_screenshot(os.path.join(shots, 'board-race-failure.png'))
    raise
finally:
    driver.quit()
