#!/usr/bin/env python3
"""Writes the seed inputs of the two network fuzz targets into fuzz/seeds/.

A frame is a 4-byte type and a 4-byte payload length, both big-endian, then
the payload; timings are little-endian doubles. The server target's first
byte splits the rest between seat 0 (white) and seat 1 (black)."""
import os
import struct

JOIN, CHANGE_TURN, VALID_MOVES, MOVE, BOARD, BOARD_CHANGED, TIME_REMAINING, GAME_OVER, TEXT, PING, QUIT = range(11)
RESIGN, DRAW_OFFER, REMATCH, RESULT, HELLO, TAKEBACK, CLOCK = 11, 12, 13, 14, 19, 20, 22
top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "seeds")


def frame(kind, payload=b""):
    return struct.pack(">ii", kind, len(payload)) + payload


def write(target, name, data):
    folder = os.path.join(top, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def seats(white, black):
    """Seat 0 gets `white`, seat 1 `black`; the split byte is rounded up so the
    server target's own arithmetic gives exactly that cut."""
    body = white + black
    split = (len(white) * 255 + len(body) - 1) // len(body) if body else 0
    assert split * len(body) // 255 == len(white)
    return bytes([split]) + body


def move(fr, fc, tr, tc):
    return frame(MOVE, bytes([fr, fc, tr, tc]))


def initial_board():
    back = [1, 2, 3, 5, 4, 3, 2, 1]
    squares = []
    for sq in range(64):
        row, col = divmod(sq, 8)
        if row == 0:
            squares += [0, back[col], 0]
        elif row == 1:
            squares += [0, 6, col]
        elif row == 6:
            squares += [1, 6, 7 - col]
        elif row == 7:
            squares += [1, back[col], 0]
        else:
            squares += [0, 0, 0]
    return bytes(squares)


# Server: requests from both seats, a quick checkmate, and malformed frames.
write("server_frames", "requests", seats(
    frame(VALID_MOVES, bytes([6, 4])) + frame(TIME_REMAINING) + frame(TEXT, b"hello") +
    frame(PING, struct.pack("<d", 1.5)) + move(6, 4, 4, 4),
    frame(VALID_MOVES, bytes([1, 4])) + frame(TEXT, b"hi there") + move(1, 4, 3, 4) + frame(QUIT)))
write("server_frames", "checkmate", seats(move(6, 5, 5, 5) + move(6, 6, 4, 6),
                                          move(1, 4, 3, 4) + move(0, 3, 4, 7)))
write("server_frames", "malformed", seats(
    move(6, 4, 9, 4) + frame(MOVE, b"\x06") + frame(42, b"xyz") + struct.pack(">ii", TEXT, -5),
    move(1, 1, 2, 1) + frame(VALID_MOVES, bytes([200, 3])) + struct.pack(">ii", PING, 4096)))

# Server, the messages beyond QUIT: a draw agreed, a rematch, moves taken back
# and a resignation; the knights' shuffle that repeats a position three times;
# and extension requests with payloads, which drop the sender.
knights = [move(7, 6, 5, 5), move(0, 6, 2, 5), move(5, 5, 7, 6), move(2, 5, 0, 6)]
write("server_frames", "extensions", seats(
    frame(HELLO) + frame(DRAW_OFFER) + move(6, 4, 4, 4) + frame(REMATCH) + frame(TAKEBACK) + frame(TAKEBACK) +
    frame(REMATCH) + move(6, 3, 4, 3) + frame(RESIGN) + frame(RESIGN) + frame(TAKEBACK),
    frame(HELLO) + frame(DRAW_OFFER) + frame(DRAW_OFFER) + frame(REMATCH) + move(1, 4, 3, 4) + frame(REMATCH) +
    frame(HELLO) + frame(DRAW_OFFER)))
write("server_frames", "repetition", seats(
    frame(HELLO) + knights[0] + knights[2] + knights[0] + knights[2] + frame(TAKEBACK) + knights[2] + frame(REMATCH),
    frame(HELLO) + knights[1] + knights[3] + knights[1] + knights[3] + frame(REMATCH)))
write("server_frames", "extensions-malformed", seats(
    frame(HELLO) + frame(RESIGN, b"\x01"),
    frame(DRAW_OFFER, b"\x00\x00") + struct.pack(">ii", TAKEBACK, -1) + frame(HELLO, b"x")))

# Server, the clocks: hellos with feature sets, clock requests, a round trip
# reported, a time control asked for too late, and lengths that drop the sender.
write("server_frames", "clock", seats(
    frame(HELLO, struct.pack(">I", 0xF)) + frame(CLOCK) + frame(CLOCK, struct.pack(">I", 5000)) + move(6, 4, 4, 4) +
    frame(CLOCK, struct.pack(">II", 180000, 2000)) + frame(RESIGN) + frame(REMATCH) + frame(CLOCK),
    frame(HELLO, struct.pack(">I", 0x8)) + move(1, 4, 3, 4) + frame(REMATCH) + frame(CLOCK, b"\x01\x02")))

# Client: the join reply and a game as the server tells it.
game = (frame(JOIN, b"white opponent") + frame(BOARD, initial_board()) + frame(CHANGE_TURN, b"\x01") +
        frame(TIME_REMAINING, struct.pack("<d", 60.0)) + frame(VALID_MOVES, bytes([5, 4, 4, 4])) +
        frame(MOVE, b"\x01") + frame(BOARD_CHANGED, bytes([6, 4, 4, 4])) + frame(CHANGE_TURN, b"\x00") +
        frame(BOARD_CHANGED, bytes([1, 3, 3, 3])) + frame(BOARD_CHANGED, bytes([4, 4, 3, 3])) +
        frame(TEXT, b"well played") + frame(PING, struct.pack("<d", 0.25)))
write("client_frames", "game", game + frame(GAME_OVER, b"\x00") + frame(QUIT))
write("client_frames", "extensions", frame(JOIN, b"black opponent") + frame(BOARD, initial_board()) +
      frame(DRAW_OFFER) + frame(BOARD_CHANGED, bytes([6, 4, 4, 4])) + frame(GAME_OVER, b"\x03") +
      frame(RESULT, b"\x01\x02") + frame(TAKEBACK) + frame(BOARD, initial_board()) + frame(REMATCH) +
      frame(RESULT, b"\x03\x09") + frame(RESULT, b"\x01") + frame(TAKEBACK, b"xyz") + frame(JOIN, b"white again"))
write("client_frames", "clock", frame(HELLO, struct.pack(">I", 0x9)) + frame(JOIN, b"white opponent") +
      frame(BOARD, initial_board()) + frame(CLOCK, struct.pack(">IIB", 180000, 180000, 1)) +
      frame(CLOCK, struct.pack(">IIB", 1, 2, 7)) + frame(CLOCK, b"\x00" * 4) + frame(HELLO, b"xy") +
      frame(RESULT, b"\x00\x08") + frame(CLOCK, struct.pack(">IIB", 0, 5, 2)))
write("client_frames", "malformed", frame(JOIN, b"black x") + frame(BOARD_CHANGED, bytes([9, 9, 0, 0])) +
      frame(BOARD, b"\x07" * 192) + frame(VALID_MOVES, b"\x01" * 300) + frame(GAME_OVER, b"\x09") +
      frame(CHANGE_TURN, b"\x05") + struct.pack(">ii", TEXT, 70000) + b"cut short")

# Public server: the first two bytes split the rest among three connections.
SESSION, RESUME, WATCH, GAMES = 15, 16, 17, 18


def three(a, b, c):
    body = a + b + c
    if not body:
        return b"\x00\x00"
    first = (len(a) * 255 + len(body) - 1) // len(body)
    rest = len(body) - len(a)
    second = (len(b) * 255 + rest - 1) // rest if rest else 0
    return bytes([first, second]) + body


white = frame(JOIN, b"ann") + frame(HELLO) + frame(MOVE, bytes([6, 5, 5, 5])) + frame(TEXT, b"hi") + frame(RESIGN)
black = frame(JOIN, b"ben") + frame(HELLO) + frame(MOVE, bytes([1, 4, 3, 4])) + frame(PING, struct.pack("<d", 1.0))
write("public_server_frames", "game", three(white, black, frame(WATCH) + frame(MOVE, bytes([1, 1, 2, 1])) + frame(GAMES)))
write("public_server_frames", "sessions",
      three(frame(JOIN, b"ann") + frame(REMATCH) + frame(JOIN, b"ann again"), frame(JOIN, b"ben") + frame(QUIT),
            frame(RESUME, bytes(16)) + frame(WATCH, b"\x00\x00\x00\x01")))
write("public_server_frames", "clock",
      three(frame(HELLO, struct.pack(">I", 0xB)) + frame(CLOCK, struct.pack(">II", 3000, 0)) + frame(JOIN, b"ann") +
            frame(CLOCK),
            frame(JOIN, b"ben") + frame(HELLO, struct.pack(">I", 0xB)) + frame(CLOCK, struct.pack(">II", 3000, 0)) +
            frame(CLOCK, struct.pack(">I", 20)),
            frame(HELLO, struct.pack(">I", 0x8)) + frame(WATCH) + frame(CLOCK, struct.pack(">II", 0, 5))))
write("public_server_frames", "malformed",
      three(frame(JOIN, b"x" * 65), struct.pack(">ii", JOIN, -1), frame(RESUME, b"short") + frame(GAMES, b"x")))
