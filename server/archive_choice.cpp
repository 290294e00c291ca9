/*
 * Picks the archive backend from the database option, PostgreSQL for a URL and SQLite otherwise,
 * and returns it opened, or null when opening fails.
 */
#include "server/archive_choice.h"

#include <unistd.h>

#include "server/archive.h"
#include "server/pg_archive.h"

std::string serverNodeName(int port) {
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    // gethostname may leave a truncated name unterminated, so the last byte is set here; host
    // alpha with port 5000 gives "alpha:5000".
    host[sizeof host - 1] = '\0';
    return std::string(host) + ":" + std::to_string(port);
}

std::unique_ptr<GameArchive> openGameArchive(const ServerOptions& options, std::string& error) {
    if (isPostgresUrl(options.database)) {
        auto archive = std::make_unique<PgArchive>();
        // Servers on one machine keep apart spools: the port tells them apart.
        const std::string spool =
            options.spool.empty() ? "chess-server-" + std::to_string(options.port) + ".spool" : options.spool;
        if (!archive->open(options.database, serverNodeName(options.port), spool, error)) return nullptr;
        return archive;
    }
    auto archive = std::make_unique<Archive>();
    if (!archive->open(options.database, error)) return nullptr;
    return archive;
}
