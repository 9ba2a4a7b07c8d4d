// The page while it loads, and when it cannot: the terminal emulator, the
// page's script, the program and its WebAssembly fetched at once, their
// bytes counted for the loading message's bar (whose end is known once the
// server has given every size), each script run in turn once it and those
// before it have come; and the notice when the game cannot load, in words
// for a player, with the reason and the way to serve the site left to the
// browser's console (and to the page itself when opened from a file). The
// page's last script: the rest come through it, and quarndellix_page.js
// takes the WebAssembly and the notice from window.quarndellixLoading.
'use strict';

(function () {
  const scripts = ['xterm.js', 'quarndellix_page.js', 'quarndellix.js'];
  const program = 'quarndellix.wasm';
  const message = document.getElementById('loading');
  const bar = message.querySelector('progress');
  const notice = document.getElementById('notice');
  const sizes = {};
  const received = {};

  function paragraph(text) {
    const p = document.createElement('p');
    p.textContent = text;
    return notice.appendChild(p);
  }
  const serve = 'To play, serve the folder of this page with any static web server, for ' +
    'instance make web-play in the game\u2019s source tree, then open http://127.0.0.1:8000/.';

  const loading = {
    failed: false,
    // The loading message gone: the program's first screen shows, or it has ended.
    done: function () { message.hidden = true; },
    fail: function (reason) {
      if (loading.failed) return;
      loading.failed = true;
      loading.done();
      reason = String(reason).replace(/\.$/, '');
      console.warn('The game could not be loaded: ' + reason + '. ' + serve);
      if (location.protocol === 'file:') {
        paragraph('The game could not be loaded: ' + reason + '.');
        paragraph(serve);
      } else {
        paragraph('The game could not be loaded. Check the connection, then try again.');
        const again = document.createElement('button');
        again.type = 'button';
        again.tabIndex = 0;  // in the Tab order in Safari too, as index.html says
        again.textContent = 'Try again';
        again.addEventListener('click', function () { location.reload(); });
        notice.appendChild(again);
      }
      notice.hidden = false;
    },
  };
  window.quarndellixLoading = loading;

  // Browsers refuse a page opened from a file the fetch of the program's
  // files, and keep the error from the page.
  if (location.protocol === 'file:') {
    loading.fail('this page was opened from a file, and the browser lets such a page load no ' +
      'WebAssembly; the game must come from a web server');
    return;
  }

  function showProgress() {
    const names = scripts.concat(program);
    let total = 0;
    let got = 0;
    for (const name of names) {
      total += sizes[name];
      got += received[name] || 0;
    }
    // Unknown until every size is in: the bar moves on its own until then.
    if (total > 0) {
      bar.max = total;
      bar.value = got;
    }
  }

  // A file's response, its body counted as it is read. A compressed body's
  // size is not the length of what is read, so it counts as unknown.
  function download(name) {
    return fetch(name).catch(function (error) {
      throw new Error(name + ': ' + error.message);
    }).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      const length = Number(response.headers.get('Content-Length'));
      sizes[name] = response.headers.get('Content-Encoding') || !(length > 0) ? NaN : length;
      if (!response.body) return response;
      const reader = response.body.getReader();
      received[name] = 0;
      const counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) return controller.close();
            received[name] += part.value.length;
            showProgress();
            controller.enqueue(part.value);
          });
        },
      });
      return new Response(counted, { headers: response.headers });
    });
  }

  const downloads = {};
  for (const name of scripts.concat(program)) {
    downloads[name] = download(name);
    // A refusal is reported by the chain that waits for the file.
    downloads[name].catch(function () {});
  }
  loading.program = downloads[program];

  scripts.reduce(function (before, name) {
    const text = downloads[name].then(function (response) { return response.text(); });
    return Promise.all([text, before]).then(function (got) {
      if (loading.failed) return;
      const script = document.createElement('script');
      script.text = got[0];
      document.body.appendChild(script);
    });
  }, Promise.resolve()).catch(function (error) { loading.fail(error.message || error); });
})();
