#pragma once

#include "core/json/JsonNode.h"

#include <cmath>

namespace tamov::import {

/// The node's number when it is one and finite; false otherwise (v then undefined).
inline bool JsonNumber(const JsonNode& node, double& v)
{
    if (!node.isNumericValue())
        return false;
    v = static_cast<double>(node);
    return std::isfinite(v);
}

} // namespace tamov::import
