// The archive, newest first, a page at a time, searched by player name. The
// search and page live in the address, so a result can be shared as a link.
"use strict";

const params = new URLSearchParams(location.search);
const player = params.get("player") || "";
const pageNumber = Math.max(1, parseInt(params.get("page") || "1", 10) || 1);

function row(game) {
  return el("tr", { "data-game": String(game.id) },
    el("td", {}, el("a", { href: "/archive/" + game.id, text: String(game.id) })),
    el("td", { text: game.white }),
    el("td", { text: game.black }),
    el("td", { text: resultText(game) }),
    el("td", { class: "count", text: String(game.move_count) }),
    el("td", { class: "wide", text: (game.ended || "").replace("T", " ").replace("Z", "") }),
    el("td", {}, el("a", { href: "/archive/" + game.id + ".pgn", text: "PGN" })));
}

function goToPage(page) {
  const next = new URLSearchParams();
  if (player) next.set("player", player);
  if (page > 1) next.set("page", String(page));
  location.search = next.toString();
}

document.getElementById("player").value = player;
document.getElementById("page").textContent = "page " + pageNumber;
document.getElementById("newer").disabled = pageNumber <= 1;
document.getElementById("newer").onclick = () => goToPage(pageNumber - 1);
document.getElementById("search").onsubmit = (event) => {
  event.preventDefault();
  const next = new URLSearchParams();
  const name = document.getElementById("player").value.trim();
  if (name) next.set("player", name);
  location.search = next.toString();
};

const query = new URLSearchParams({ page: String(pageNumber) });
if (player) query.set("player", player);
getJson("/api/archive?" + query).then((data) => {
  document.querySelector("#archive tbody").replaceChildren(...data.games.map(row));
  const empty = document.getElementById("empty");
  empty.hidden = data.games.length > 0;
  empty.textContent = !data.archive ? "This server keeps no archive." :
    player ? "No game of a player named like that." : "No game has been archived yet.";
  document.getElementById("older").disabled = !data.more;
  document.getElementById("older").onclick = () => goToPage(pageNumber + 1);
}, (e) => {
  const empty = document.getElementById("empty");
  empty.hidden = false;
  empty.textContent = e.message;
});
