#pragma once
// The movie-script language: the readable source of a movie's scripts, compiled to Flash action
// records (which the action translator turns into UI byte code).
//
//   // a comment                          /* a comment */
//   var name = expression;                at the top a local of the run, in a function a register
//   function name(a, b) { ... }           defined on the clip that runs the script ("this")
//   if (c) ... else ...    while (c) ...    for (init; c; step) ...    { ... }
//   return expression;                    in a function
//   name = e;  a.b = e;  a[k] = e;  name += e;  name -= e;  name++;  name--;
//   stop();  play();                      the clip's timeline
//   trace(expression);                    printed by runs with "enableFlashTracing"
//   expressions: numbers, "texts" (\" \\ \n \t), true, false, null, this, names, a.b, a[k],
//   calls f(x) and a.b(x), unary - and !, * /, + - (texts concatenate), < > <= >= == !=,
//   && and || (short-circuit, the value of the side that decided).
//
// Names resolve as the player does: a local (or a function's parameter), else a property of
// "this"; calls of plain names reach the published global methods and "this"'s methods.

#include <cstdint>
#include <string>
#include <vector>

// The action records of the source (closed by the 0 code). False with "line N: message".
bool twuiScript_Compile(const std::string& source, std::vector<uint8_t>& actions, std::string& error);

// The source compiled and translated to UI byte code (END-terminated).
bool twuiScript_CompileToCode(const std::string& source, std::vector<uint8_t>& code, std::string& error);
