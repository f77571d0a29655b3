/*
 * Provides effect values and the golden JSON texts for a test project's sides and metadata. The
 * values fillEffects stores are the ones written in the sides text, so a change to either must be
 * made in both. That text follows cereal's pointer tracking: a first appearance carries its id
 * plus 2147483648, and later ones the bare id without data. Thus 2147483655 introduces record 7 in
 * the first track, and "id": 7 refers to it in the second. Type names and class versions likewise
 * appear once per type, which is why side B has neither.
 */
#pragma once

#include <JuceHeader.h>

#include <string>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Source/Components/Presets/KvProjectSettingsDocumentFixture.h"
#include "Utilities/KvUuid.h"

namespace KV::Test
{
// Gives the six effect records of a container fixed ids ("<tag>000…000<n>",
// n = 1 for Gain … 6 for Elliptic) and fixed values; odd kinds are enabled.
inline void fillEffects(KV::Data::KvAudioEffectsContainer& effects, char tag)
{
    using namespace KV::Data;
    // Covers what the six kinds have in common, the id and the enabled flag; the values particular
    // to a kind follow after the loop. Counting starts at 1 because n becomes the last digit of
    // the id. A seventh kind would need a higher bound here, its own values below and new entries
    // in the sides text, where the numbering of the later pointers would shift as well.
    for (int n = 1; n <= 6; ++n)
    {
        // The array counts from 0, hence n - 1. Its order decides which kind gets which id and
        // flag, and must be Gain, HighPass, LowPass, LowShelf, HighShelf, Elliptic to agree with
        // the sides text. If the order changed, ids and flags would move to other kinds, while the
        // values below, fetched by enumerator, would stay where they are.
        auto record = effects.getEffectBase(KvAudioEffectsContainer::m_user_kinds[n - 1]);
        // Appended, not concatenated: g++ 12 warns falsely about operator+ on temporaries.
        std::string id(1, tag);
        // One tag character, 30 zeros and one digit make 32 characters, the length of the ids in
        // the sides text. Tag 'a' with n = 3 gives "a0000000000000000000000000000003", the LowPass
        // record of side A. The length holds for n up to 9; a two-digit n would give 33
        // characters.
        id.append(30, '0').append(std::to_string(n));
        // Containers filled with different tags get different ids but otherwise equal values. In
        // the sides text the "a" records belong to side A and the "b" records to the first track,
        // so a mix-up between the two would be visible in EffectId alone.
        setStored(record->EffectId, KV::Util::KvUuid(juce::String(id)));
        // True for n = 1, 3 and 5 (Gain, LowPass, HighShelf) and false for 2, 4 and 6 (HighPass,
        // LowShelf, Elliptic). Mixing both values means that a flag which is dropped, or always
        // written the same way, cannot match the text.
        setStored(record->EffectEnabled, n % 2 == 1);
    }
    // The base record used in the loop offers the shared members; AudioGain is reached through the
    // concrete class. The enumerator and the class in the template arguments name the same effect
    // and have to be kept in step.
    setStored(effects.getEffect<KvEffectId::Gain, KvAudioEffectGain>()->AudioGain, -1.5);
    auto high_pass = effects.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>();
    // A whole number on purpose: the text expects it as 30.0, so a writer that dropped the
    // fraction and put 30 would be noticed.
    setStored(high_pass->Frequency, 30.0);
    setStored(high_pass->FilterSlope, 12.0);
    // LowPass has the same two members as HighPass but other numbers, 18000 and 24 against 30 and
    // 12, so exchanging the two records changes the text.
    auto low_pass = effects.getEffect<KvEffectId::LowPass, KvAudioEffectLowPass>();
    setStored(low_pass->Frequency, 18000.0);
    setStored(low_pass->FilterSlope, 24.0);
    auto low_shelf = effects.getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>();
    setStored(low_shelf->Frequency, 100.0);
    // 0.707 has no exact binary form, yet the text expects just these three decimals. The writer
    // therefore has to choose the shortest digits that read back to the same double, not a full
    // 17-digit expansion.
    setStored(low_shelf->FilterQ, 0.707);
    setStored(low_shelf->AudioGain, 2.0);
    // HighShelf has the same three members as LowShelf. All three values differ, and the gains
    // differ in sign (2.0 and -3.0), so swapped records or a lost minus sign do not go unnoticed.
    auto high_shelf = effects.getEffect<KvEffectId::HighShelf, KvAudioEffectHighShelf>();
    setStored(high_shelf->Frequency, 8000.0);
    setStored(high_shelf->FilterQ, 0.5);
    setStored(high_shelf->AudioGain, -3.0);
    // Elliptic has one value of its own, so its record in the text ends after Frequency. It is the
    // sixth and last of a container, which gives it pointer id 6 in side A and 12 in the first
    // track; side B and its track refer back to these two numbers. The twelve records thus fill
    // twenty-four places in the document.
    setStored(effects.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>()->Frequency, 150.0);
}

// "data.json" of the test project, written out by hand from the layout:
// side A with its own six effects (the types' first appearance: names and
// class versions) and one track with six more; side B sharing side A's six
// records and one track sharing the first track's six records (each record
// stored once, later referred to by its id).
inline const std::string sides_document = R"({
    "sides": [
        {
            "cereal_class_version": 200,
            "metadata": {
                "cereal_class_version": 200,
                "SideLabel": "A",
                "AudioSampleCount": 300,
                "UsedCapacity": 12.5
            },
            "effects": {
                "cereal_class_version": 0,
                "Gain": {
                    "polymorphic_id": 2147483649,
                    "polymorphic_name": "KV::Data::KvAudioEffectGain",
                    "ptr_wrapper": {
                        "id": 2147483649,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000001",
                            "EffectEnabled": true,
                            "AudioGain": -1.5
                        }
                    }
                },
                "HighPass": {
                    "polymorphic_id": 2147483650,
                    "polymorphic_name": "KV::Data::KvAudioEffectHighPass",
                    "ptr_wrapper": {
                        "id": 2147483650,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000002",
                            "EffectEnabled": false,
                            "Frequency": 30.0,
                            "FilterSlope": 12.0
                        }
                    }
                },
                "LowPass": {
                    "polymorphic_id": 2147483651,
                    "polymorphic_name": "KV::Data::KvAudioEffectLowPass",
                    "ptr_wrapper": {
                        "id": 2147483651,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000003",
                            "EffectEnabled": true,
                            "Frequency": 18000.0,
                            "FilterSlope": 24.0
                        }
                    }
                },
                "LowShelf": {
                    "polymorphic_id": 2147483652,
                    "polymorphic_name": "KV::Data::KvAudioEffectLowShelf",
                    "ptr_wrapper": {
                        "id": 2147483652,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000004",
                            "EffectEnabled": false,
                            "Frequency": 100.0,
                            "FilterQ": 0.707,
                            "AudioGain": 2.0
                        }
                    }
                },
                "HighShelf": {
                    "polymorphic_id": 2147483653,
                    "polymorphic_name": "KV::Data::KvAudioEffectHighShelf",
                    "ptr_wrapper": {
                        "id": 2147483653,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000005",
                            "EffectEnabled": true,
                            "Frequency": 8000.0,
                            "FilterQ": 0.5,
                            "AudioGain": -3.0
                        }
                    }
                },
                "Elliptic": {
                    "polymorphic_id": 2147483654,
                    "polymorphic_name": "KV::Data::KvAudioEffectElliptic",
                    "ptr_wrapper": {
                        "id": 2147483654,
                        "data": {
                            "cereal_class_version": 0,
                            "EffectId": "a0000000000000000000000000000006",
                            "EffectEnabled": false,
                            "Frequency": 150.0
                        }
                    }
                }
            },
            "tracks": [
                {
                    "cereal_class_version": 200,
                    "TrackTitle": "Intro",
                    "MasterFile": "master1",
                    "StartSample": 0,
                    "SampleCount": 300,
                    "effects": {
                        "Gain": {
                            "polymorphic_id": 1,
                            "ptr_wrapper": {
                                "id": 2147483655,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000001",
                                    "EffectEnabled": true,
                                    "AudioGain": -1.5
                                }
                            }
                        },
                        "HighPass": {
                            "polymorphic_id": 2,
                            "ptr_wrapper": {
                                "id": 2147483656,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000002",
                                    "EffectEnabled": false,
                                    "Frequency": 30.0,
                                    "FilterSlope": 12.0
                                }
                            }
                        },
                        "LowPass": {
                            "polymorphic_id": 3,
                            "ptr_wrapper": {
                                "id": 2147483657,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000003",
                                    "EffectEnabled": true,
                                    "Frequency": 18000.0,
                                    "FilterSlope": 24.0
                                }
                            }
                        },
                        "LowShelf": {
                            "polymorphic_id": 4,
                            "ptr_wrapper": {
                                "id": 2147483658,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000004",
                                    "EffectEnabled": false,
                                    "Frequency": 100.0,
                                    "FilterQ": 0.707,
                                    "AudioGain": 2.0
                                }
                            }
                        },
                        "HighShelf": {
                            "polymorphic_id": 5,
                            "ptr_wrapper": {
                                "id": 2147483659,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000005",
                                    "EffectEnabled": true,
                                    "Frequency": 8000.0,
                                    "FilterQ": 0.5,
                                    "AudioGain": -3.0
                                }
                            }
                        },
                        "Elliptic": {
                            "polymorphic_id": 6,
                            "ptr_wrapper": {
                                "id": 2147483660,
                                "data": {
                                    "EffectId": "b0000000000000000000000000000006",
                                    "EffectEnabled": false,
                                    "Frequency": 150.0
                                }
                            }
                        }
                    }
                }
            ]
        },
        {
            "metadata": {
                "SideLabel": "B",
                "AudioSampleCount": 100,
                "UsedCapacity": 0.0
            },
            "effects": {
                "Gain": {
                    "polymorphic_id": 1,
                    "ptr_wrapper": {
                        "id": 1
                    }
                },
                "HighPass": {
                    "polymorphic_id": 2,
                    "ptr_wrapper": {
                        "id": 2
                    }
                },
                "LowPass": {
                    "polymorphic_id": 3,
                    "ptr_wrapper": {
                        "id": 3
                    }
                },
                "LowShelf": {
                    "polymorphic_id": 4,
                    "ptr_wrapper": {
                        "id": 4
                    }
                },
                "HighShelf": {
                    "polymorphic_id": 5,
                    "ptr_wrapper": {
                        "id": 5
                    }
                },
                "Elliptic": {
                    "polymorphic_id": 6,
                    "ptr_wrapper": {
                        "id": 6
                    }
                }
            },
            "tracks": [
                {
                    "TrackTitle": "Outro \"live\"",
                    "MasterFile": "master1",
                    "StartSample": 200,
                    "SampleCount": 100,
                    "effects": {
                        "Gain": {
                            "polymorphic_id": 1,
                            "ptr_wrapper": {
                                "id": 7
                            }
                        },
                        "HighPass": {
                            "polymorphic_id": 2,
                            "ptr_wrapper": {
                                "id": 8
                            }
                        },
                        "LowPass": {
                            "polymorphic_id": 3,
                            "ptr_wrapper": {
                                "id": 9
                            }
                        },
                        "LowShelf": {
                            "polymorphic_id": 4,
                            "ptr_wrapper": {
                                "id": 10
                            }
                        },
                        "HighShelf": {
                            "polymorphic_id": 5,
                            "ptr_wrapper": {
                                "id": 11
                            }
                        },
                        "Elliptic": {
                            "polymorphic_id": 6,
                            "ptr_wrapper": {
                                "id": 12
                            }
                        }
                    }
                }
            ]
        }
    ]
})";

// "metadata.json" of the test project at 48 kHz.
inline const std::string metadata_document = R"({
    "metadata": {
        "cereal_class_version": 200,
        "ProjectId": "0123456789abcdef0123456789abcdef",
        "ProjectTitle": "Night Sessions",
        "ProjectNumber": "KV-0042",
        "ProjectArtist": "The Grooves",
        "ProjectClient": "Label & Co",
        "ProjectComments": "Line one\nline two",
        "ProjectPresetTitle": "Seven inch",
        "ProjectPresetId": "fedcba9876543210fedcba9876543210",
        "SampleRate": 48000.0
    }
})";
} // namespace KV::Test
