#pragma once

#include <functional>

class SpecNode;

// What the floating toolbar of the Design tab asks the tab to do.
struct DesignToolbarActions
{
    // The add-element menu's factory for the new node.
    std::function<void(std::function<SpecNode *()> make)> onAdd;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void()> onLayers;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onDone;
};
