#pragma once

#include "conversation-screen/ReadOnlyTextSheet.h"

// The whole text of an agent's request, not wrapped: each line of a command
// stands on its own line, however long.
class RequestTextSheet : public ReadOnlyTextSheet
{
    Q_OBJECT

public:
    RequestTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent = nullptr);
};
