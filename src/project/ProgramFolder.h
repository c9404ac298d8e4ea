#pragma once

#include <QString>

class ProjectFiles;

// The program's own folder in a project, ".vantle": the side-channel files
// of each run, saved conversations, roles and plugin records. It holds an
// ignore file of its own matching everything in it, so that neither the
// commit after an agent run, nor staging all in the source control panel,
// nor the user's own `git add .` ever takes the user's transcripts into the
// project's history. An ignore file already there is the user's and is left
// as it is.
class ProgramFolder
{
public:
    static constexpr auto Name = ".vantle";
    static constexpr auto IgnoreFile = ".vantle/.gitignore";
    static constexpr auto IgnoreContent = "*\n";

    // Makes the folder (refusing links on the way) and its ignore file when
    // missing; true when both are there afterwards.
    static bool prepare(const ProjectFiles &files);
    // Gives a folder that exists its ignore file when it has none; creates
    // no folder. True when there is no folder or it has its ignore file.
    static bool keepOutOfCommits(const ProjectFiles &files);
    // The same for a project folder given by its path.
    static bool keepOutOfCommits(const QString &projectRoot);
};
