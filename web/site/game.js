// One game: live (/game/N, followed over a WebSocket) or from the archive
// (/archive/N). The moves can be stepped through with the buttons or the
// arrow keys; while at the latest move, a live game's new moves show at once.
"use strict";

const match = location.pathname.match(/^\/(game|archive)\/(\d+)$/);
const archived = match && match[1] === "archive";
const gameId = match ? match[2] : "0";
let game = null;
let positions = [START_POSITION];
let ply = null;  // the move shown; null: always the latest
let flipped = false;
let timerBase = null;  // {left, at}: the move timer as last received
let clocksBase = null;  // {white_ms, black_ms, running, at}: a timed game's clocks as last received

function shownPly() {
  return ply === null ? positions.length - 1 : ply;
}

function playerLine(color) {
  const name = game ? game[color] : "";
  const onMove = game && game.status === "running" && game.to_move === color && shownPly() === positions.length - 1;
  const line = el("span", { class: "name", text: (color === "white" ? "\u2654 " : "\u265a ") + name });
  const text = clocksBase ? formatClock(clockLeft(color)) : onMove ? formatSeconds(timeLeft()) : "";
  const timer = el("span", { class: "timer", id: color + "-timer", text });
  if (clocksBase && clocksBase.running === color) timer.classList.add("running");
  return [line, timer];
}

// A timed game's clock of `color` now: the running one counts down from the snapshot.
function clockLeft(color) {
  const left = clocksBase[color + "_ms"];
  return clocksBase.running === color ? left - (performance.now() - clocksBase.at) : left;
}

function timeLeft() {
  if (!timerBase) return null;
  return timerBase.left - (performance.now() - timerBase.at) / 1000;
}

function render() {
  if (!game) return;
  const shown = shownPly();
  drawBoard(document.getElementById("board"), positions[shown], shown > 0 ? game.moves[shown - 1] : null, flipped);
  document.getElementById("top-player").replaceChildren(...playerLine(flipped ? "white" : "black"));
  document.getElementById("bottom-player").replaceChildren(...playerLine(flipped ? "black" : "white"));
  const list = document.getElementById("moves");
  list.replaceChildren();
  for (let i = 0; i < game.san.length; i += 2) {
    const item = el("li");
    for (const k of [i, i + 1]) {
      if (k >= game.san.length) break;
      const move = el("button", { class: k + 1 === shown ? "move current" : "move", text: game.san[k] });
      move.addEventListener("click", () => goTo(k + 1));
      item.append(move);
    }
    list.append(item);
  }
  const current = list.querySelector(".current");
  if (current && ply !== null) current.scrollIntoView({ block: "nearest" });
}

function show(received) {
  game = received;
  const standard = game.rules === "standard";
  positions = positionsOf(game.moves, standard);
  // The server's FEN is the word on the latest position.
  if (standard && !game.error) positions[positions.length - 1] = placementFromFen(game.fen);
  if (ply !== null && ply >= positions.length) ply = null;
  timerBase = game.move_time_left === null ? null : { left: game.move_time_left, at: performance.now() };
  clocksBase = game.clocks ? Object.assign({ at: performance.now() }, game.clocks) : null;
  document.title = game.white + " – " + game.black;
  document.getElementById("title").textContent = game.white + " – " + game.black;
  document.getElementById("status").textContent = resultText(game);
  document.getElementById("rules").textContent = game.rules;
  document.getElementById("time-control").textContent = timeControlText(game.time_control);
  document.getElementById("fen").textContent = game.fen;
  document.getElementById("pgn").href = location.pathname + ".pgn";
  render();
}

function goTo(target) {
  const last = positions.length - 1;
  const next = Math.max(0, Math.min(last, target));
  ply = next === last ? null : next;
  render();
}

function failed(message) {
  document.getElementById("status").textContent = message;
}

document.getElementById("first").onclick = () => goTo(0);
document.getElementById("prev").onclick = () => goTo(shownPly() - 1);
document.getElementById("next").onclick = () => goTo(shownPly() + 1);
document.getElementById("last").onclick = () => goTo(positions.length - 1);
document.getElementById("flip").onclick = () => { flipped = !flipped; render(); };
document.addEventListener("keydown", (event) => {
  const keys = { ArrowLeft: () => goTo(shownPly() - 1), ArrowRight: () => goTo(shownPly() + 1),
                 Home: () => goTo(0), End: () => goTo(positions.length - 1),
                 f: () => { flipped = !flipped; render(); } };
  if (keys[event.key]) { keys[event.key](); event.preventDefault(); }
});

// The running clock or move timer ticks here; the server sends the time left with every move.
setInterval(() => {
  if (!game || game.status !== "running") return;
  if (clocksBase) {
    const timer = clocksBase.running && document.getElementById(clocksBase.running + "-timer");
    if (timer) timer.textContent = formatClock(clockLeft(clocksBase.running));
    return;
  }
  const timer = document.getElementById(game.to_move + "-timer");
  if (timer && timer.textContent) timer.textContent = formatSeconds(timeLeft());
}, 100);

if (!match) {
  failed("no such game");
} else if (archived) {
  getJson("/api/archive/" + gameId).then(show, (e) => failed(e.message));
} else {
  const connection = document.getElementById("connection");
  follow("/live/" + gameId, (message) => {
    if (message.type === "game") show(message.game);
    if (message.type === "missing") failed("this game is no longer on the server");
  }, (state) => { connection.textContent = state; connection.className = state; });
}
