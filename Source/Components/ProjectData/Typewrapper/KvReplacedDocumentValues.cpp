/*
 * Links a thread's live collectors into a stack through m_outer, so note finds the innermost
 * without being passed one.
 */
#include "Components/ProjectData/Typewrapper/KvReplacedDocumentValues.h"

#include <utility>

namespace KV::Data
{
namespace
{
thread_local KvReplacedDocumentValues* t_current = nullptr;
} // namespace

KvReplacedDocumentValues::KvReplacedDocumentValues() : m_outer(t_current)
{
    t_current = this;
}

KvReplacedDocumentValues::~KvReplacedDocumentValues()
{
    // Correct only if collectors end in reverse order of creation, on the thread that made them.
    t_current = m_outer;
}

void KvReplacedDocumentValues::note(Value value)
{
    if (t_current != nullptr)
        t_current->m_values.push_back(std::move(value));
}
} // namespace KV::Data
