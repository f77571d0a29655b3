#pragma once

namespace KV::UI
{
// Mixin of a dialog content that may refuse to close (it holds unapplied
// edits): its window asks it before hiding.
class KvDialogWindowComponent
{
public:
    virtual ~KvDialogWindowComponent() = default;

    // Whether the window may be hidden now; the content may ask the user first.
    virtual bool dialogShouldClose() = 0;
};
} // namespace KV::UI
