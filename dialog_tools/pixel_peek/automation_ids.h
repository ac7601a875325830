// automation_ids.h - the names under which VexoPixelPeek serves automation
// clients on the D-Bus session bus.
//
// A client calls CreateInstance on the class factory of the bus name
// "VexoPixelPeek.Application" (the bus starts the program through the
// activation file when no instance serves the name) and receives the path of a
// proxy object linked to the pixel peek dialog. The proxy's dispatch interface
// has no members: every method called on it is refused with kUnknownNameError.
// Holding the proxy keeps the instance alive; the client gives it back with
// Release on the factory of the instance that answered (its unique bus name,
// the sender of the CreateInstance reply), or by leaving the bus.
#pragma once

namespace pixel_peek {

// The program identifier, used as the well-known bus name.
constexpr char kAutomationBusName[] = "VexoPixelPeek.Application";

// The class factory: CreateInstance() -> o, Release(o), property ClassId.
constexpr char kClassFactoryPath[] = "/ClassFactory";
constexpr char kClassFactoryInterface[] = "VexoPixelPeek.ClassFactory";

// Proxy objects live under this path, numbered from 1.
constexpr char kProxyPathPrefix[] = "/Objects/";
constexpr char kDispatchInterface[] = "VexoPixelPeek.Dispatch";

// The program's fixed class identifier and dispatch interface identifier.
constexpr char kClassId[] = "{7C3F5A1E-2B9D-4E6A-8F10-5D2C4B7A9E31}";
constexpr char kDispatchInterfaceId[] = "{A4E2C6B8-1D3F-4A5C-9E7B-3F6D8A2C4E15}";

// Errors the automation server answers with.
constexpr char kUnknownNameError[] = "VexoPixelPeek.Error.UnknownName";
constexpr char kClassNotAvailableError[] = "VexoPixelPeek.Error.ClassNotAvailable";
constexpr char kUnknownObjectError[] = "VexoPixelPeek.Error.UnknownObject";

}  // namespace pixel_peek
