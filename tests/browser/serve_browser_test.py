#!/usr/bin/python3
"""The line's page in a real browser: headless Chromium, driven by Selenium, loads the page
of a log that holds no chip yet, sees the station appear within the page's refresh once
kvd738 has programmed a chip on kvd738-sim (the page itself not loaded again), and finds
the chip by its serial number through the search box.

    serve_browser_test.py --kvd738 PATH --sim PATH --fixtures DIR

Exits 77 (skipped) only when Chromium or its driver is not installed; scripts/setup.sh
installs them.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
# The page asks for the line every 5 s; this is only how long to wait before calling it hung.
PATIENCE = 30


def wait_for(what, check):
    """check() until it gives something, or fails the test after PATIENCE seconds."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError(f"{what}: not within {PATIENCE} s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kvd738", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--fixtures", required=True)
    arguments = parser.parse_args()

    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("skipped: chromium and chromium-driver are not installed (scripts/setup.sh installs them)")
        return SKIPPED
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By

    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, KVD738_PORT_DIR=folder, KVD738_CONFIG_DIR=os.path.join(folder, "config"),
                           XDG_DATA_HOME=os.path.join(folder, "data"))
        log = os.path.join(folder, "line.db")
        image = os.path.join(arguments.fixtures, "blink_avr.hex")
        run = [arguments.kvd738, "-p", "AT24LC02B", "-P", "COM1", "--serial", "0xF0:4", "--log", log,
               "write", image, "verify", image]
        # The log is opened, and made, before any port: with no board on COM1 yet, the run
        # leaves a log that holds no chip.
        empty = subprocess.run(run, env=environment, capture_output=True, text=True, timeout=60)
        assert empty.returncode == 3, empty
        processes = []
        browser = None
        try:
            processes.append(subprocess.Popen([arguments.sim, "--chip", "AT24LC02B", "--port", "1", "--link", folder],
                                              env=environment, stdout=subprocess.DEVNULL))
            wait_for("the simulator's COM1", lambda: os.path.exists(os.path.join(folder, "COM1")))
            serve = subprocess.Popen([arguments.kvd738, "serve", "--log", log, "--listen", "127.0.0.1:0"],
                                     env=environment, stdout=subprocess.PIPE, text=True)
            processes.append(serve)
            url = re.search(r"http://127\.0\.0\.1:\d+/", serve.stdout.readline()).group(0)

            options = webdriver.ChromeOptions()
            options.binary_location = chromium
            for option in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--user-data-dir=" + os.path.join(folder, "browser")):
                options.add_argument(option)
            browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)
            browser.get(url)
            assert "No station has recorded a chip" in browser.find_element(By.ID, "line").text, browser.page_source
            # Gone if the page were loaded again.
            browser.execute_script("window.kvdMark = 'the same page';")

            programmed = subprocess.run(run, env=environment, capture_output=True, text=True, timeout=120)
            assert programmed.returncode == 0, programmed
            serial = re.search(r"write: ok, .*, serial (\d+)$", programmed.stdout, re.MULTILINE).group(1)
            recorded = time.monotonic()
            station = wait_for("the station on the page",
                               lambda: browser.find_elements(By.CSS_SELECTOR, "#line article.station"))[0]
            print(f"the station appeared {time.monotonic() - recorded:.1f} s after its chip was recorded")
            assert "COM1" in station.text and serial in station.text and "passed" in station.text, station.text
            assert browser.execute_script("return window.kvdMark") == "the same page"

            browser.find_element(By.ID, "serial").send_keys(serial)
            browser.find_element(By.CSS_SELECTOR, "#find button").click()
            chip = wait_for("the chip found", lambda: browser.find_elements(By.CSS_SELECTOR, "#chip article.chip"))[0]
            heading = chip.find_element(By.TAG_NAME, "h2").text
            assert heading == f"serial {serial} (the log's counter): passed", heading
            assert "COM1" in chip.text and "blink_avr.hex" in chip.text, chip.text
            assert browser.execute_script("return window.kvdMark") == "the same page"
            assert browser.current_url.endswith(f"/?serial={serial}"), browser.current_url
        finally:
            if browser:
                browser.quit()
            for process in processes:
                process.kill()
                process.wait()
    print("ok: the station appeared on the page by itself, and the chip was found by its serial number")
    return 0


if __name__ == "__main__":
    sys.exit(main())
