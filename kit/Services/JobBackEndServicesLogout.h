#pragma once
// The logout job of BackEndServices: off the special and secure servers, the public URL out of
// the network object, the stream manager terminated and deleted, the credentials released.

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/JobBackEndServices.h"

namespace Ostrel
{
class BackEndServices;
class Credentials;
class StreamManager;

class JobBackEndServicesLogout : public JobBackEndServices
{
public:
    JobBackEndServicesLogout(BackEndServices* services, uint32_t callId, Credentials* credentials);
    ~JobBackEndServicesLogout() override;

private:
    void DisconnectFromSpecialSecureConnection();
    void ProcessSpecialDisconnectionResult();
    void DisconnectFromSecureConnectionService();
    void ProcessSecConnDisconnectionResult();
    void UnregisterAllProtocols();
    void MarkCredentialsInvalid();
    void TerminateStreamManager();
    void WaitForStreamManagerTermination();
    void CompleteLogout();
    void CompleteLogoutFailure();

    Credentials* m_credentials;
    CallContext m_disconnection;
    StreamManager* m_streamManager = nullptr;
};
}  // namespace Ostrel
