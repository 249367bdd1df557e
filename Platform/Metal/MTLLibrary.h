#pragma once
// Shader functions are C++ functions registered by name; a library looks them up.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Metal/MTLShaderTypes.h"

enum class MTLFunctionType { vertex, fragment, kernel };

class MTLFunction {
public:
    MTLFunction(std::string name, MTLFunctionType type, void* pointer, int varyingCount);

    const std::string& name() const { return name_; }
    MTLFunctionType functionType() const { return type_; }
    MTLVertexFunctionPointer vertex() const;
    MTLFragmentFunctionPointer fragment() const;
    MTLKernelFunctionPointer kernel() const;
    // Vertex functions: how many varyings they write.
    int varyingCount() const { return varyingCount_; }

private:
    std::string name_;
    MTLFunctionType type_;
    void* pointer_;
    int varyingCount_;
};

// The process-wide table of shader functions behind every default library.
namespace MTLShaderRegistry {
void registerVertex(const std::string& name, MTLVertexFunctionPointer function, int varyingCount);
void registerFragment(const std::string& name, MTLFragmentFunctionPointer function);
void registerKernel(const std::string& name, MTLKernelFunctionPointer function);
// Removes a function (tests use it to make a pipeline fail); returns whether it existed.
bool unregister(const std::string& name);
}  // namespace MTLShaderRegistry

// Registers at static initialisation: `static MTLShaderRegistration reg("name", fn, 2);`
struct MTLShaderRegistration {
    MTLShaderRegistration(const char* name, MTLVertexFunctionPointer function, int varyingCount) {
        MTLShaderRegistry::registerVertex(name, function, varyingCount);
    }
    MTLShaderRegistration(const char* name, MTLFragmentFunctionPointer function) {
        MTLShaderRegistry::registerFragment(name, function);
    }
    MTLShaderRegistration(const char* name, MTLKernelFunctionPointer function) {
        MTLShaderRegistry::registerKernel(name, function);
    }
};

class MTLLibrary {
public:
    // Null when no function of that name is registered.
    std::shared_ptr<MTLFunction> makeFunction(const std::string& name) const;
    std::vector<std::string> functionNames() const;
};
