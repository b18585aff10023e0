// The program's common headers plus the test framework, for test executables (ZD_PCH).
#pragma once
#include "pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
