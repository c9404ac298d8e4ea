#pragma once

class AppRouter;
class QMenuBar;

// Adds the File and Help menus. Items only post requests to `router`, which
// outlives the menus (or open one of the maker's web pages); the screens do
// the work.
void installMenuCommands(QMenuBar &menuBar, AppRouter &router);
