// The headless runner under Node.js reads the real file system: the assets folder is the one
// KURVO_ASSETS names, as for the native program.
Module["preRun"] = (Module["preRun"] || []).concat(function () {
  if (process.env.KURVO_ASSETS) ENV.KURVO_ASSETS = process.env.KURVO_ASSETS;
});
