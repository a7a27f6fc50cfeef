// Runs before the page's own script, and in any browser: if that script has not made the page
// ready by the time the page has loaded (no WebAssembly, or it is switched off), say so rather
// than show controls that do nothing.
addEventListener("load", () => {
    if (document.documentElement.dataset.ready !== "true") {
        document.getElementById("needs").hidden = false;
    }
});
