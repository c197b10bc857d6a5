#pragma once
// Everything the core library offers: include this and link ViewerCore.

#include "core/base/CsMapper.h"
#include "core/base/File.h"
#include "core/base/Logger.h"
#include "core/base/Time.h"
#include "core/json/JsonNode.h"
#include "core/resource/Cache.h"
#include "core/resource/CachedItem.h"
#include "core/resource/FileSysRRQ.h"
#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"
