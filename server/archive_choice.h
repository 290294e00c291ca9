#pragma once
// The archive the command line asks for: --db FILE is an SQLite file,
// --db postgresql://... a PostgreSQL database shared by many servers.
#include <memory>
#include <string>

#include "server/game_archive.h"
#include "server/options.h"

// Null with a message when the archive cannot be opened (the message never
// holds a database password).
std::unique_ptr<GameArchive> openGameArchive(const ServerOptions& options, std::string& error);

// How this server names itself in a shared archive: host name and game port.
std::string serverNodeName(int port);
