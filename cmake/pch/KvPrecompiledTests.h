#pragma once

// The layers' precompiled headers plus GoogleTest, for the test programs.

#include "KvPrecompiledLayers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
