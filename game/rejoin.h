#pragma once
// Getting back into a game on the public server after the connection
// dropped: the player sees "reconnecting" while the client tries, and a
// message when it gives up after the server's window.

// From now on client 0's dropped connection to host:port is reopened.
void startRejoining(const char* host, int port);

// Called on every timer tick: tries again when it is time, and keeps the
// state on screen.
void rejoinTick();
