#pragma once

class QMenuBar;

// Adds the File and Help menus. Items only post requests to the app router
// (or open one of the maker's web pages); the screens do the work.
void installMenuCommands(QMenuBar &menuBar);
