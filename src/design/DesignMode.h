#pragma once

// What the Design tab shows: the open document, or the flow of all screens.
// Compared for equality only; never stored.
enum class DesignMode { canvas, flow };
