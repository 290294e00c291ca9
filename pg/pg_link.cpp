#include "pg/pg_link.h"

PGconn* connectPg(const std::string& url) {
    // The URL's own connect_timeout, when it has one, wins: later values override earlier ones.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {PG_CONNECT_TIMEOUT_SECONDS, url.c_str(), nullptr};
    return PQconnectdbParams(keys, values, 1);
}

std::string pgFirstLine(const char* message) {
    const std::string text = message ? message : "";
    return text.substr(0, text.find('\n'));
}

std::string pgConnectError(const PGconn* conn) {
    return pgFirstLine(conn ? PQerrorMessage(conn) : "out of memory");
}
