#pragma once
// ctlSingleInput: one input of a controller (a key, button or axis), and the base of the
// combinators that gather signal values. Its value is begun and ended once a frame; between
// the two the change holds the previous value, after the end the value minus that.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class ctlSingleInput : public dbNamedObject
{
    DB_DECLARE_CLASS(ctlSingleInput);

public:
    // An input with an empty name and device offset 0 (the database's factory).
    ctlSingleInput();
    ctlSingleInput(const char* name, int32_t deviceOffset);
    ~ctlSingleInput() override;

    // The base stores the value; combinators use the change and the source position too.
    virtual void SetValue(float value, float change, int32_t sourcePosition);
    virtual void OnBeginUpdate();
    virtual void OnEndUpdate();

    // change = value, then OnBeginUpdate.
    void BeginUpdate();
    // OnEndUpdate, then change = value - change.
    void EndUpdate();

    float GetValue() const { return m_value; }
    float GetChange() const { return m_change; }
    float GetParameter() const { return m_parameter; }
    // The input's name (the "Name" attribute; the database name stays empty).
    const crString& GetName() const { return Name; }
    int32_t GetDeviceOffset() const { return m_deviceOffset; }
    bool IsPressed() const { return m_change > 0.0f; }
    bool IsReleased() const { return m_change < 0.0f; }

    // Value and change back to 0: nothing held over into the next frame.
    void ClearValue()
    {
        m_value = 0.0f;
        m_change = 0.0f;
    }
    // The device poll writes through this.
    void StoreValue(float value) { m_value = value; }
    void SetParameter(float value) { m_parameter = value; }

protected:
    float m_value = 0.0f;
    float m_parameter = 0.0f;

public:
    crString Name;

protected:
    float m_change = 0.0f;
    int32_t m_deviceOffset = 0;
};

// A controller's input list: the inputs in position order.
typedef crVector<ctlSingleInput*> ctlInputList;
