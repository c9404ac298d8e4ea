#pragma once

// Whether a project's git may run what the project sets up for itself: its
// hooks and the programs its own git configuration names.
enum class GitTrust {
    // Not asked yet: git runs as for an untrusted project.
    unanswered,
    trusted,
    untrusted,
};
