#pragma once

// Second base of every service interface, instantiated on the interface itself:
//   class KvIAudioController : public Interfaceable, public InterfaceClass<KvIAudioController>
// Interfaceable comes first, so both pointers share one address.
template <class T>
class InterfaceClass
{
};
