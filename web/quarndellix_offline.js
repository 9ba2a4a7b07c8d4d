// The page kept for play without a network: the service worker
// (service-worker.js) registered where a browser lets one run, that is in
// a secure context served over http or https (https anywhere, plain http
// from localhost or 127.0.0.1). Elsewhere the page works online only. A part
// of the page: quarndellix_page.js calls it once the terminal is open.
'use strict';

(window.quarndellixParts = window.quarndellixParts || []).push(function offline(page) {
  const served = location.protocol === 'https:' || location.protocol === 'http:';
  if (!('serviceWorker' in navigator) || !window.isSecureContext || !served) return;
  // Once the program first waits, so that the worker's fetches of the site
  // come after the page's own; a refusal leaves the page as it is, online
  // only.
  page.whenIdle(function () {
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('No play without a network: ' + error);
    });
  });
});
