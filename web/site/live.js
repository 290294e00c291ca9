// The list of live games and of those just finished, kept up to date over a WebSocket.
"use strict";

function gameLink(game) {
  return el("a", { href: "/game/" + game.id, text: String(game.id) });
}

function liveRow(game) {
  const toMove = game.move_count % 2 === 0 ? "white" : "black";
  return el("tr", { "data-game": String(game.id) },
    el("td", {}, gameLink(game)),
    el("td", { text: game.white }),
    el("td", { text: game.black }),
    el("td", { class: "wide", text: game.rules }),
    el("td", { class: "wide", text: timeControlText(game.time_control) }),
    el("td", { class: "count", text: String(game.move_count) }),
    el("td", { text: game.last_move || "" }),
    el("td", { text: toMove + " " + formatSeconds(game.move_time_left) }));
}

function finishedRow(game) {
  return el("tr", { "data-game": String(game.id) },
    el("td", {}, gameLink(game)),
    el("td", { text: game.white }),
    el("td", { text: game.black }),
    el("td", { text: resultText(game) }),
    el("td", { class: "count", text: String(game.move_count) }));
}

function showList(list) {
  document.querySelector("#live tbody").replaceChildren(...list.games.map(liveRow));
  document.querySelector("#finished tbody").replaceChildren(...list.finished.map(finishedRow));
  document.getElementById("no-games").hidden = list.games.length > 0;
  document.getElementById("no-finished").hidden = list.finished.length > 0;
}

const connection = document.getElementById("connection");
follow("/live", (message) => { if (message.type === "list") showList(message.list); },
       (state) => { connection.textContent = state; connection.className = state; });
