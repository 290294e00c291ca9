// An SVG chess board. Positions are arrays of 64 letters (FEN's, "." for an
// empty square), index 0 = a8 and 63 = h1. The classic rules have no
// castling, en passant or promotion, so a move only carries a piece from one
// square to another, and a pawn on its last row stays a pawn. Standard games
// also castle, take en passant and promote ("e7e8q").
"use strict";

const START_POSITION = "rnbqkbnrpppppppp................................PPPPPPPPRNBQKBNR".split("");
// The solid glyphs draw both sides: white's filled white and outlined, since
// the outline glyphs are see-through inside.
const GLYPHS = { k: "\u265a", q: "\u265b", r: "\u265c", b: "\u265d", n: "\u265e", p: "\u265f" };
const SVG_NS = "http://www.w3.org/2000/svg";

function squareIndex(name) {
  return (8 - Number(name[1])) * 8 + (name.charCodeAt(0) - 97);
}

// The positions after 0, 1, ... n of the UCI moves, by standard rules when
// `standard` (the moves are the server's, so legal: only their side effects
// need working out here).
function positionsOf(moves, standard) {
  const positions = [START_POSITION];
  for (const m of moves) {
    const next = positions[positions.length - 1].slice();
    const from = squareIndex(m.slice(0, 2)), to = squareIndex(m.slice(2, 4));
    const piece = next[from], kind = piece.toLowerCase();
    if (standard && kind === "k" && Math.abs(to - from) === 2) {
      const rookFrom = to > from ? from + 3 : from - 4, rookTo = (from + to) / 2;
      next[rookTo] = next[rookFrom];
      next[rookFrom] = ".";
    }
    if (standard && kind === "p" && next[to] === "." && (to - from) % 8 !== 0) {
      next[to + (to > from ? -8 : 8)] = ".";  // the pawn taken en passant
    }
    next[to] = standard && m.length === 5 ? (piece === kind ? m[4] : m[4].toUpperCase()) : piece;
    next[from] = ".";
    positions.push(next);
  }
  return positions;
}

// The position of a FEN's first field.
function placementFromFen(fen) {
  const squares = [];
  for (const c of fen.split(" ")[0]) {
    if (c >= "1" && c <= "8") squares.push(...".".repeat(Number(c)));
    else if (c !== "/") squares.push(c);
  }
  return squares.length === 64 ? squares : START_POSITION;
}

// FEN's first field for a position.
function placementOf(position) {
  const ranks = [];
  for (let r = 0; r < 8; r++) {
    let rank = "", empty = 0;
    for (let c = 0; c < 8; c++) {
      const p = position[r * 8 + c];
      if (p === ".") { empty++; continue; }
      if (empty) { rank += empty; empty = 0; }
      rank += p;
    }
    ranks.push(empty ? rank + empty : rank);
  }
  return ranks.join("/");
}

function svgNode(tag, attrs) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  return node;
}

// Draws `position` into `container`, white at the bottom unless flipped, the
// squares of `lastMove` ("e2e4") marked.
function drawBoard(container, position, lastMove, flipped) {
  const svg = svgNode("svg", { viewBox: "0 0 8 8", class: "board", role: "img" });
  svg.setAttribute("aria-label", "board: " + placementOf(position));
  const marked = lastMove ? [squareIndex(lastMove.slice(0, 2)), squareIndex(lastMove.slice(2, 4))] : [];
  for (let i = 0; i < 64; i++) {
    const row = Math.floor(i / 8), col = i % 8;
    const x = flipped ? 7 - col : col, y = flipped ? 7 - row : row;
    const dark = (row + col) % 2 === 1;
    let cls = dark ? "sq dark" : "sq light";
    if (marked.includes(i)) cls += " last";
    svg.append(svgNode("rect", { x, y, width: 1, height: 1, class: cls }));
    const p = position[i];
    if (p !== ".") {
      const kind = p.toLowerCase();
      const piece = svgNode("text", { x: x + 0.5, y: y + 0.56, class: p !== kind ? "pc white" : "pc black" });
      piece.textContent = GLYPHS[kind];
      svg.append(piece);
    }
  }
  for (let k = 0; k < 8; k++) {
    const file = svgNode("text", { x: k + 0.96, y: 7.96, class: "coord" });
    file.textContent = String.fromCharCode(97 + (flipped ? 7 - k : k));
    const rank = svgNode("text", { x: 0.04, y: k + 0.2, class: "coord rank" });
    rank.textContent = String(flipped ? k + 1 : 8 - k);
    svg.append(file, rank);
  }
  container.replaceChildren(svg);
  container.dataset.placement = placementOf(position);
}
