(function () {
  function postHeight() {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.resize)
      handlers.resize.postMessage(document.body.scrollHeight);
  }
  window.addEventListener('load', postHeight);
  document.querySelectorAll('details').forEach(function (d) {
    d.addEventListener('toggle', function () { requestAnimationFrame(postHeight); });
  });
})();
