// Page helpers the web build's SDL expects from a newer compiler than Debian's. Browsers start
// an audio context only from a tap or a key, so a suspended one is resumed on the first of them.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext: function(ctx) {
    if (!ctx || ctx.state !== "suspended") return;
    var events = ["keydown", "mousedown", "touchstart", "touchend", "pointerdown"];
    function resume() {
      ctx.resume().then(function() {
        events.forEach(function(type) { document.removeEventListener(type, resume, true); });
      });
    }
    events.forEach(function(type) { document.addEventListener(type, resume, true); });
  },
  // Called once at start-up, so that the helpers SDL's sound calls by name are linked in.
  kurvo_web_link_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  kurvo_web_link_sdl_helpers: function() {},
});
