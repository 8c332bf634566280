// The line's page: asks for the line again every few seconds and puts it in place, so
// that nothing else on the page (a chip looked up, the scroll, the search box) moves;
// looks a serial number up without leaving the page. Nothing is fetched from elsewhere.
"use strict";
(function () {
    const line = document.getElementById("line");
    const trouble = document.getElementById("trouble");
    const every = Number(line.dataset.refresh) * 1000;

    function say(text) {
        trouble.textContent = text;
        trouble.hidden = !text;
    }

    async function refresh() {
        try {
            const answer = await fetch("/line", { cache: "no-store" });
            const text = await answer.text();
            if (answer.ok) {
                line.innerHTML = text;
                say("");
            } else {
                say(text);
            }
        } catch (error) {
            say(line.dataset.gone);
        }
        setTimeout(refresh, every);
    }
    setTimeout(refresh, every);

    const find = document.getElementById("find");
    const chip = document.getElementById("chip");
    find.addEventListener("submit", async function (event) {
        event.preventDefault();
        const query = new URLSearchParams(new FormData(find)).toString();
        try {
            const answer = await fetch("/chip?" + query, { cache: "no-store" });
            const text = await answer.text();
            if (answer.ok)
                chip.innerHTML = text;
            else
                chip.textContent = text;
            // A reload or a bookmark shows the same chip.
            history.replaceState(null, "", "/?" + query);
        } catch (error) {
            chip.textContent = line.dataset.gone;
        }
    });
})();
