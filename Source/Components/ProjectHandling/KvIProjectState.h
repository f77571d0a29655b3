#pragma once

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::ProjectHandling
{
// The project state flags as a service, found in the interface registry,
// and the analysis parameter chosen for display. Flag reads are plain and
// may come from any thread (the groove jobs ask on pool workers while the
// run holds the project-data write lock).
class KvIProjectState : public Interfaceable, public InterfaceClass<KvIProjectState>
{
public:
    ~KvIProjectState() override = default;

    // Back to a new project's word (IsTemporary | IsSaved).
    virtual void clearFlags() = 0;
    // True when every bit of the mask is set; a mask of 0 gives true.
    virtual bool hasFlags(ProjectStateFlags mask) const = 0;
    virtual void addFlag(ProjectStateFlags flag) = 0;
    virtual void removeFlag(ProjectStateFlags flag) = 0;

    // A value outside Width..Velocity is ignored.
    virtual void setAnalysisParameter(KV::Data::KvAnalysisParameter parameter) = 0;
    virtual KV::Data::KvAnalysisParameter getAnalysisParameter() const = 0;
};
} // namespace KV::ProjectHandling
