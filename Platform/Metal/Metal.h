#pragma once
// The Metal stand-in in one include.

#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLDrawable.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLPipeline.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLTexture.h"
#include "Platform/Metal/MTLTypes.h"
