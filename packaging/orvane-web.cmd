@echo off
rem Orvane Web, from the Start menu: serves the maps of the registered client
rem to the browser and opens the page. Closing this window stops the server.
rem ORVANE_WEB_LISTEN, when set, is the address to serve on.
title Orvane Web
if not defined ORVANE_WEB_LISTEN set ORVANE_WEB_LISTEN=127.0.0.1:8080
rem The page opens when the server has had a moment to start listening.
start "" /b cmd /c "ping -n 3 127.0.0.1 >nul & start "" http://%ORVANE_WEB_LISTEN%/"
"%~dp0orvane-serve.exe" --listen %ORVANE_WEB_LISTEN%
rem A server that could not start (no client found, the address in use)
rem leaves its message on the screen.
if errorlevel 1 pause
