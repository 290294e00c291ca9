// Helpers the pages share. Every text from the server goes into the page
// through textContent, never as HTML: player names are whatever players typed.
"use strict";

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) {
    if (name === "text") node.textContent = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

async function getJson(path) {
  const res = await fetch(path, { cache: "no-store" });
  if (!res.ok) throw new Error((await res.text()).trim() || res.statusText);
  return res.json();
}

function formatSeconds(s) {
  if (s === null || s === undefined) return "—";
  const whole = Math.max(0, Math.ceil(s));
  return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0");
}

// A game clock: m:ss, with tenths under 10 s ("0:09.4").
function formatClock(ms) {
  const left = Math.max(0, ms);
  if (left < 10000) return "0:0" + (Math.floor(left / 100) / 10).toFixed(1);
  const whole = Math.floor(left / 1000);
  return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0");
}

function timeControlText(tc) {
  if (!tc) return "none";
  if (tc.base_ms !== undefined) return tc.base_ms / 60000 + " min + " + tc.increment_ms / 1000 + " s";
  return tc.seconds_per_move + " s per move";
}

function resultText(game) {
  if (game.status === "running") return "playing";
  return game.result + (game.ending ? " (" + game.ending + ")" : "");
}

// A WebSocket to `path` that comes back by itself, waiting a little longer
// after each failure (up to 5 s). onMessage gets the parsed JSON; onState
// "live" or "reconnecting".
function follow(path, onMessage, onState) {
  let delay = 500;
  let stopped = false;
  function connect() {
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    const ws = new WebSocket(scheme + location.host + path);
    ws.onopen = () => { delay = 500; onState("live"); };
    ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.type === "missing") stopped = true;
      onMessage(message);
    };
    ws.onclose = () => {
      if (stopped) return;
      onState("reconnecting");
      setTimeout(connect, delay);
      delay = Math.min(delay * 2, 5000);
    };
  }
  connect();
}
