#pragma once
// The logout job of BackEndServices: off the special and secure servers, the public URL out of
// the network object, the stream manager terminated and deleted, the credentials released.

#include <cstdint>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Job.h"

namespace Ostrel
{
class BackEndServices;
class Credentials;
class StreamManager;

class JobBackEndServicesLogout : public StepSequenceJob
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
    void Complete(uint32_t state, const Result& result, bool resultGiven);
    void WaitFor(const Step& next);

    uint32_t m_callId;
    BackEndServices* m_services;
    Credentials* m_credentials;
    CallContext m_disconnection;
    StreamManager* m_streamManager = nullptr;
};
}  // namespace Ostrel
