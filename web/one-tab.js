// One game per browser profile. Two tabs on the same saved progress would
// each save over the other's, so only one tab plays: the first to hold the
// Web Lock below. Another tab shows a full-screen notice with a button that
// takes the game over (the lock is stolen and the page reloads, so it starts
// from the freshest save); when the playing tab goes away, the waiting one
// reloads and plays. The tab that loses the game stops writing at once:
// every write of the store first asks window.sbMayWriteStorage(), which
// checks the owner mark in localStorage synchronously. A tab that dies
// releases its lock with it, so a closed or crashed tab never blocks the next.
// Without Web Locks the last tab opened plays and an earlier one is told.
(function () {
  'use strict';
  var LOCK = 'sketchbloom.game';
  var OWNER_KEY = 'sketchbloom.owner';
  var me = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  var state = 'waiting'; // then 'playing' or 'elsewhere'
  var notice = null;

  function owner() {
    try {
      return window.localStorage.getItem(OWNER_KEY);
    } catch (e) {
      return null;
    }
  }

  function claim() {
    try {
      window.localStorage.setItem(OWNER_KEY, me);
    } catch (e) {
      // A storage that refuses writes refuses the game's too; nothing to guard.
    }
  }

  function showNotice() {
    if (!notice) {
      notice = document.createElement('div');
      notice.id = 'sb-elsewhere';
      notice.setAttribute('role', 'dialog');
      notice.style.cssText =
        'position:fixed;inset:0;z-index:10;display:flex;flex-direction:column;align-items:center;' +
        'justify-content:center;gap:24px;background:#f6f3ec;color:#3b3845;text-align:center;padding:24px;' +
        'font:600 20px/1.4 system-ui,sans-serif;touch-action:none';
      var text = document.createElement('div');
      text.textContent = 'The game is open in another tab';
      var button = document.createElement('button');
      button.id = 'sb-play-here';
      button.type = 'button';
      button.textContent = 'Play here';
      button.style.cssText =
        'font:600 20px system-ui,sans-serif;padding:14px 32px;min-width:160px;min-height:52px;border:0;' +
        'border-radius:26px;background:#5b8def;color:#fff';
      button.addEventListener('click', takeOver);
      notice.appendChild(text);
      notice.appendChild(button);
    }
    if (!notice.parentNode) (document.body || document.documentElement).appendChild(notice);
  }

  function play() {
    state = 'playing';
    claim();
    if (notice && notice.parentNode) notice.parentNode.removeChild(notice);
  }

  function lose(why) {
    if (state === 'elsewhere') return;
    state = 'elsewhere';
    console.warn('one tab: ' + why + '; this tab stops saving');
    if (document.body) showNotice();
    else document.addEventListener('DOMContentLoaded', showNotice);
  }

  function takeOver() {
    var reload = function () {
      claim();
      window.location.reload();
    };
    if (navigator.locks && navigator.locks.request) {
      // Held until the reload ends this document; the reloaded page takes it again.
      navigator.locks.request(LOCK, { steal: true }, function () {
        reload();
        return new Promise(function () {});
      });
    } else {
      reload();
    }
  }

  // Asked before every write of the store.
  window.sbMayWriteStorage = function () {
    if (state !== 'playing') return false;
    if (owner() !== me) {
      lose('another tab took the game over');
      return false;
    }
    return true;
  };
  window.sbTabState = function () {
    return state;
  };

  window.addEventListener('storage', function (e) {
    if (e.key === OWNER_KEY && state === 'playing' && e.newValue !== me) lose('another tab took the game over');
  });

  if (navigator.locks && navigator.locks.request) {
    // Waits for the lock: a reload's old document may still be letting it go.
    // Not granted soon, another tab is playing; granted later, that tab has
    // gone, and this one starts afresh from what it saved.
    navigator.locks
      .request(LOCK, function () {
        if (state === 'elsewhere') {
          claim();
          window.location.reload();
        } else {
          play();
        }
        return new Promise(function () {}); // held while this page lives
      })
      .catch(function () {
        lose('another tab took the game over'); // stolen
      });
    setTimeout(function () {
      if (state === 'waiting') lose('the game is open in another tab');
    }, 1000);
  } else {
    play();
  }
})();
