@echo off
rem Compiles one C source with the Microsoft C compiler, warnings on.
rem Use it as the compile command: ZCMSC %
if "%1"=="" goto usage
cl /c /W3 %1
goto end
:usage
echo usage: ZCMSC file.c
:end
