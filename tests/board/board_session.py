"""What the board's browser scripts share: psql as the database's superuser (PGHOST, PGPORT,
PGUSER, PGPASSWORD, PGDATABASE), with values bound as psql variables :'v1', :'v2'..., and one
headless Chromium session driven by Selenium."""
import subprocess

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def psql(sql, *values):
    args = ['psql', '-X', '-A', '-t', '-q', '-v', 'ON_ERROR_STOP=1']
    for i, value in enumerate(values):
        args += ['-v', 'v%d=%s' % (i + 1, value)]
    out = subprocess.run(args, input=sql, capture_output=True, text=True, check=True)
    return out.stdout.strip()


def chromium():
    """The browser and a wait of a minute polled every 100 ms."""
    options = Options()
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=1280,900', '--lang=zh-CN']:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    return driver, WebDriverWait(driver, 60, poll_frequency=0.1)
