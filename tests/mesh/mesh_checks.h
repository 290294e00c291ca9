#pragma once
// Structural checks shared by the mesh tests.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "mesh/defmesh.h"

namespace objtest {

// Every triangle's three half-edges form a cycle that names the triangle,
// start at valid vertices, and have a symmetric opposite running backwards.
inline void expectClosedAndConsistent(const DefMesh& m) {
    for (int t = 0; t < m.ntri; ++t) {
        const HalfEdge* h = m.tris[t].edge;
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->next->next->next, h) << "triangle " << t;
        for (int k = 0; k < 3; ++k, h = h->next) {
            EXPECT_EQ(h->face, t);
            EXPECT_GE(h->vertex, 0);
            EXPECT_LT(h->vertex, m.nvert);
            ASSERT_NE(h->opp, nullptr) << "triangle " << t << " corner " << k;
            EXPECT_EQ(h->opp->opp, h);
            EXPECT_EQ(h->opp->vertex, h->next->vertex);
            EXPECT_EQ(h->opp->next->vertex, h->vertex);
        }
    }
}

inline int corner(const DefMesh& m, int t, int k) {
    const HalfEdge* h = m.tris[t].edge;
    while (k-- > 0) h = h->next;
    return h->vertex;
}

struct ChildResult {
    int status;  // exit status, or -1 when the child did not exit normally
    std::string out;
};

// Runs f in a forked child with standard output captured.
template <class F>
ChildResult runInChild(F f) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        f();
        std::fflush(stdout);
        _exit(99);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace objtest
