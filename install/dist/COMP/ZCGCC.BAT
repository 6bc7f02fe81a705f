@echo off
rem Compiles one C source with the GNU C compiler of DJGPP, warnings on.
rem Use it as the compile command: ZCGCC %
if "%1"=="" goto usage
gcc -c -Wall %1
goto end
:usage
echo usage: ZCGCC file.c
:end
