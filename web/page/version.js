// The version switch of the installed page: sw.js keeps this version's
// files. A new version is installed beside it once it is released, and
// waits while any page of this one is open, since such a page needs its
// own version's files as long as it lives (its Worker may start again
// after a fault; each file is named after its content, so it can never
// load another version's). A page that has just loaded, holds no files
// and is the only page of its folder open lets the new version take over
// before it needs any file of its own, and loads again; any other page
// says in one line that a new version is ready.
//
// A page its own service worker does not serve yet (a first visit) starts
// its Worker only once it does: the service worker takes charge of it as
// soon as it has kept the site, every file checked, so that the Worker's
// files too are the build's, on the first visit as on any later one. (The
// page's own scripts are checked by the browser: index.html names them
// with their SHA-256.)
//
//   watch({holdsNothing, giveWay, keepOn, say})
//     holdsNothing()   nothing of the user's is on the page yet
//     giveWay()        the page gives way to a new version: its Worker
//                      stops for good, nothing starts
//     keepOn()         it does not after all: its Worker starts
//     say(ja, en)      the one line about versions
//   resolves once it is known whether the page gives way, or after a few
//   seconds at the most, and for a page its service worker does not serve
//   yet, once it does (or the browser will have none: it refuses one, or
//   keeps one installing for good); never for a page whose site could not
//   be kept (a file the server holds is not the build's: the line says
//   the site is being updated)
//   switching()  whether the page gives way

import {MSG} from '../shared/messages.js';
import {sleep} from '../shared/common.js';

let switching = false;
let holdsNothing;
let giveWay;
let keepOn;
let say;

const TAKE_MS = 10000;
const SETTLE_MS = 1000;

const loaded = () => (document.readyState === 'complete' ? Promise.resolve() :
    new Promise((resolve) => window.addEventListener('load', resolve, {once: true})));

function updateSay(others) {
  if (others) {
    say('新しい版があります。このページを開いている他のタブやウィンドウを閉じてから読み込み直すと、新しい版になります。',
        'A new version is ready: close this page\'s other tabs and windows, then reload, to use it.');
  } else {
    say('新しい版があります。次にこのページを読み込むと、新しい版になります。',
        'A new version is ready: the page takes it the next time it loads.');
  }
}

function versionTake(waiting) {
  if (!holdsNothing()) {
    updateSay(0);
    return;
  }
  switching = true;
  // This version's Worker goes first: it is not needed, and a Worker
  // stopped while its files come keeps the new version waiting a while.
  giveWay();
  say('新しい版に切り替えています…', 'Switching to the new version…');
  const channel = new MessageChannel();
  let giveUp = null;
  const answered = (m) => {
    clearTimeout(giveUp);
    channel.port1.onmessage = null;
    channel.port1.close();
    if (m && m.ok) {
      // The change of controller loads the page again; should it never
      // be told, this does.
      setTimeout(() => location.reload(), 3000);
      return;
    }
    switching = false;
    updateSay(m ? m.others : 0);
    keepOn();
  };
  // Asked once the page has loaded and its last requests (its icon, the
  // manifest) are done: Chromium lets the new version take over only
  // once this version's service worker is idle, and a request that was
  // still under way when it was asked made it check again ten seconds
  // later, or not for half a minute and more.
  loaded().then(() => sleep(SETTLE_MS)).then(() => {
    giveUp = setTimeout(() => answered(null), TAKE_MS);
    channel.port1.onmessage = (event) => answered(event.data);
    waiting.postMessage({type: MSG.TAKE}, [channel.port2]);
  });
}

// Finds the service worker that serves this page, or registers it, and
// watches for new versions. Resolves once it is known whether this page
// gives way to a new version, or after REGISTER_MS at the most. A page
// no service worker serves registers it a second after it has loaded, so
// that pages opened one after another in quick succession leave it alone
// (WebKitGTK may then never send it its install event, and keeps it
// installing for good).
const REGISTER_MS = 3000;
const REGISTER_AFTER_LOAD_MS = 1000;

// The page's own service worker, beside it: another copy of the site in
// a folder above may control the page until its own is registered.
const SW_URL = new URL('sw.js', location.href).href;
const ownController = () => !!navigator.serviceWorker &&
    !!navigator.serviceWorker.controller &&
    navigator.serviceWorker.controller.scriptURL === SW_URL;

function registered(sw) {
  if (ownController()) return sw.getRegistration();
  return loaded().then(() => sleep(REGISTER_AFTER_LOAD_MS))
      .then(() => sw.register(SW_URL, {updateViaCache: 'none'}));
}

// How long a page its service worker does not serve yet waits for it
// while it installs, and then goes on without it: a browser may keep a
// service worker installing for good (WebKitGTK, now and then).
const SERVED_WAIT_MS = 20000;
// How long it waits, once its service worker is in charge of the
// folder, to be taken in charge too, before it loads again (the service
// worker takes charge of the pages open only as the folder's first
// version; a page loaded past it, as a forced reload does, is served
// again at a plain load).
const TAKEN_WAIT_MS = 2000;
const RELOADED_KEY = 'duvox-reloaded-for-service-worker';

const updatingSay = () => say('サイトを更新しています。しばらくしてからこのページを読み込み直してください。',
                              'The site is being updated: please reload the page in a moment.');

// For a page its own service worker does not serve: resolves once it
// does, or once it is clear that it will not (see watch()).
function servedWait(sw) {
  return new Promise((resolve) => {
    let done = false;
    let stalled = null;
    const end = () => {
      done = true;
      clearTimeout(stalled);
      try {
        sessionStorage.removeItem(RELOADED_KEY);
      } catch (e) {
        // nothing kept, nothing to remove
      }
    };
    const finish = () => {
      if (done) return;
      end();
      resolve();
    };
    stalled = setTimeout(finish, SERVED_WAIT_MS);
    sw.addEventListener('controllerchange', () => {
      if (ownController()) finish();
    });
    // Its service worker is in charge of the folder: the page is taken
    // in charge in a moment, or loads again once (a plain load is
    // served); loaded again already, or holding the user's files, it
    // goes on as it is.
    const inCharge = () => setTimeout(() => {
      if (done || ownController()) return;
      let again = false;
      try {
        again = sessionStorage.getItem(RELOADED_KEY) !== '1' && holdsNothing();
        if (again) sessionStorage.setItem(RELOADED_KEY, '1');
      } catch (e) {
        again = false;  // no storage to keep a loop of loads from
      }
      if (!again) {
        finish();
        return;
      }
      done = true;
      clearTimeout(stalled);
      location.reload();
    }, TAKEN_WAIT_MS);
    const follow = (next) => {
      if (!next) return;
      next.addEventListener('statechange', () => {
        if (next.state === 'activated') inCharge();
        if (next.state === 'redundant' && !done) {
          // It could not keep the site (a file is not the build's):
          // nothing starts on files nobody checked.
          end();
          updatingSay();
        }
      });
    };
    registered(sw).then((registration) => {
      if (!registration) {
        finish();
        return;
      }
      follow(registration.installing);
      registration.addEventListener('updatefound', () => follow(registration.installing));
      if (ownController()) {
        finish();
      } else if (registration.active) {
        inCharge();  // a version is in charge, and another may wait or install
      }
    }, finish);  // the browser refuses a service worker here: online only
  });
}

// Watches a page its own service worker serves for new versions.
function versionsWatch(sw) {
  // The new version takes over when this page asked, or when the
  // browser let it as this page replaced the last page of the old one
  // (Chromium may, as one page of the site gives way to the next), or
  // when another page asked at the very moment this one loaded. A page
  // that holds nothing loads again; one that holds files or an output
  // goes on with its own version's files, and says so.
  sw.addEventListener('controllerchange', () => {
    if (switching || holdsNothing()) {
      switching = true;
      giveWay();
      location.reload();
      return;
    }
    say('新しい版が使われるようになりました。このページを読み込み直してください。',
        'A new version has taken over: please reload the page.');
  });
  const decided = registered(sw).then((registration) => {
    if (!registration) return;
    const watch = (next) => {
      if (!next) return;
      next.addEventListener('statechange', () => {
        if (next.state === 'installed' && ownController() && !switching) updateSay(0);
      });
    };
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    if (registration.waiting && ownController()) versionTake(registration.waiting);
  }, () => {
    // No service worker (a browser that refuses one here): the page
    // works as ever, online only.
  });
  return Promise.race([decided, sleep(REGISTER_MS)]);
}

function watch(page) {
  ({holdsNothing, giveWay, keepOn, say} = page);
  const sw = navigator.serviceWorker;
  if (!sw) return Promise.resolve();  // the page works as ever, online only
  // A file of this version that its service worker could not serve: the
  // server holds another release by now.
  sw.addEventListener('message', (event) => {
    if (event.data && event.data.type === MSG.UPDATING) updatingSay();
  });
  sw.startMessages();
  if (ownController()) return versionsWatch(sw);
  return servedWait(sw).then(() => (ownController() ? versionsWatch(sw) : undefined));
}

const switchingNow = () => switching;
export {watch, switchingNow as switching};
