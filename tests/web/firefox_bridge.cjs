// Drives Debian's Firefox ESR for tests/web/browsers.py. Debian has no
// geckodriver, so puppeteer-core drives the browser over WebDriver BiDi,
// and this process stands between it and Python: one JSON command a line
// on standard input, one JSON answer a line on standard output
// ({"id": N, "value": ...} or {"id": N, "error": "..."}), in order.
//
// Usage: node firefox_bridge.cjs NODE_MODULES
//   NODE_MODULES  the folder npm installed tests/web/package.json into
//                 (puppeteer-core and axe-core are required from there by
//                 path: this file lives in the source tree, they do not)
'use strict';

const fs = require('fs');
const path = require('path');
const readline = require('readline');

const modules = process.argv[2];
if (!modules) {
  process.stderr.write('usage: node firefox_bridge.cjs NODE_MODULES\n');
  process.exit(2);
}
const puppeteer = require(path.join(modules, 'puppeteer-core'));

let browser = null;
let page = null;
const behind = [];  // the tabs before the one driven (tabNew, tabBack)
const consoleErrors = [];

function consoleWatch(tab) {
  tab.on('console', (m) => {
    if (m.type() === 'error') consoleErrors.push({level: 'SEVERE', message: m.text()});
  });
  tab.on('pageerror', (e) => {
    consoleErrors.push({level: 'SEVERE', message: String(e && e.message || e)});
  });
}

// A function body run in the page with its arguments, as Selenium's
// execute_script runs one; the callback form is execute_async_script's.
// Evaluated over BiDi, so the page's Content-Security-Policy does not
// apply (that is how axe-core gets in).
function bodyCall(body, args) {
  return `(function() {\n${body}\n}).apply(window, ${JSON.stringify(args)})`;
}

function bodyCallAsync(body, args) {
  return `new Promise((resolve) => (function() {\n${body}\n}).apply(window, ` +
         `${JSON.stringify(args)}.concat([resolve])))`;
}

// Ids here are plain words; escaping keeps any other from becoming
// another selector.
const cssEscape = (s) => s.replace(/[^\w-]/g, (c) => '\\' + c);

async function element(id) {
  const handle = await page.$('#' + cssEscape(id));
  if (!handle) throw new Error(`no element #${id}`);
  return handle;
}

// Names the page test uses for keys, as puppeteer calls them over BiDi
// (where the space bar is the character itself).
const KEYS = {Tab: 'Tab', Enter: 'Enter', Space: ' ', Escape: 'Escape',
              Backspace: 'Backspace'};

async function keysSend(keys) {
  for (const key of keys) {
    const parts = key.split('+');
    const name = parts[parts.length - 1];
    if (parts.length > 1 || KEYS[name]) {
      const modifiers = parts.slice(0, -1);
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(KEYS[name] || name);
      for (const m of modifiers.reverse()) await page.keyboard.up(m);
    } else {
      await page.keyboard.type(key);
    }
  }
}

const commands = {
  async launch({profile, downloads, width, height}) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      defaultViewport: {width, height},
      extraPrefsFirefox: {
        // Downloads go straight to the test's folder, unasked.
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.manager.showWhenStarting': false,
        // Nothing but the page's own traffic.
        'app.update.enabled': false,
        'browser.safebrowsing.downloads.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
      },
    });
    page = (await browser.pages())[0] || await browser.newPage();
    // The first tab is there before the default viewport is applied.
    await page.setViewport({width, height});
    consoleWatch(page);
    return {version: await browser.version(), pid: browser.process().pid};
  },

  async open({url}) {
    await page.goto(url, {waitUntil: 'load'});
  },

  async js({script, args}) {
    return page.evaluate(bodyCall(script, args));
  },

  async jsAsync({script, args}) {
    return page.evaluate(bodyCallAsync(script, args));
  },

  async pick({in1, in2, outname}) {
    for (const [id, file] of [['in1', in1], ['in2', in2]]) {
      // Emptied first: Firefox keeps the File it holds when it is given
      // one of the same name again, whatever its folder and bytes.
      await page.evaluate(bodyCall('document.getElementById(arguments[0]).value = "";', [id]));
      await (await element(id)).uploadFile(file);
    }
    const box = await element('outname');
    // Selects what the box holds and types over it, as a user would.
    await box.click({count: 3});
    await page.keyboard.press('Backspace');
    await page.evaluate(bodyCall(
        "const box = document.getElementById('outname'); if (box.value) box.value = '';", []));
    if (outname) await box.type(outname);
  },

  async click({element: id}) {
    await (await element(id)).click();
  },

  async keys({keys}) {
    await keysSend(keys);
  },

  async tabNew() {
    const viewport = page.viewport();
    behind.push(page);
    page = await browser.newPage();
    if (viewport) await page.setViewport(viewport);
    consoleWatch(page);
  },

  async tabBack() {
    if (!behind.length) throw new Error('no tab before this one');
    await page.close();
    page = behind.pop();
    await page.bringToFront();
  },

  async screenshot({path: file, whole = true}) {
    await page.screenshot({path: file, fullPage: whole});
  },

  // The window's inner size, as a phone's screen or a desktop's window.
  async viewport({width, height}) {
    await page.setViewport({width, height});
    return page.evaluate('[innerWidth, innerHeight]');
  },

  async consoleErrors() {
    return consoleErrors;
  },

  async axe({source}) {
    await page.evaluate(fs.readFileSync(source, 'utf8'));
    return page.evaluate(async () => {
      // eslint-disable-next-line no-undef
      const result = await axe.run(document);
      return result.violations.map((v) => ({
        id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.map((n) => ({target: n.target, html: n.html})),
      }));
    });
  },

  async quit() {
    if (browser) await browser.close();
    browser = null;
  },
};

// One command at a time, in the order they came.
let queue = Promise.resolve();
const lines = readline.createInterface({input: process.stdin});
lines.on('line', (line) => {
  if (!line.trim()) return;
  queue = queue.then(async () => {
    let message;
    try {
      message = JSON.parse(line);
      const run = commands[message.cmd];
      if (!run) throw new Error(`no command ${message.cmd}`);
      const value = await run(message);
      process.stdout.write(JSON.stringify({id: message.id, value: value === undefined ? null : value}) + '\n');
    } catch (e) {
      const id = message ? message.id : null;
      process.stdout.write(JSON.stringify({id, error: String(e && e.stack || e)}) + '\n');
    }
  });
});
lines.on('close', () => {
  queue.then(() => commands.quit()).catch(() => {}).then(() => process.exit(0));
});
